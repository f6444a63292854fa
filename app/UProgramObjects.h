// The program-wide objects of a run of the product: the logs, the debug
// helper, the regular-expression engine, the settings, the line-count cache,
// the text-file models and the database writers. Created before the
// application object and freed in reverse order after it.
#pragma once

struct TProgramObjects {
  TProgramObjects();
  ~TProgramObjects();
  TProgramObjects(const TProgramObjects&) = delete;
  TProgramObjects& operator=(const TProgramObjects&) = delete;
};
