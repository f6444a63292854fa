// The hourglass for the length of a scope: long work that runs on the
// interface thread shows it, and it goes again however the scope is left.
#pragma once

class TWaitCursor {
public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};
