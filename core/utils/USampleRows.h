// Sample rows: up to ten rows of value texts read from a source, one text per
// source column. They feed column-type and date-format detection. The column
// count of a sample is the number of values of its first row.
#pragma once

#include <string>
#include <vector>

using TSampleRow = std::vector<std::string>;
using TSampleRows = std::vector<TSampleRow>;
