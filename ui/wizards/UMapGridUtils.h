// Routines that fill and check the string grids of the wizard pages: the
// field-map grid, the record preview of the open-file page, and the
// check-box columns of every mapping grid. A column number c means the c-th
// entry of the grid's column list (grid column c + 1); data rows count from
// 1. Check-box cells hold "1" and "0".
#pragma once

#include <QString>
#include <QStringList>
#include <string>

class TConvertSession;
class TDataReader;
class TDestOptions;
class TSourceOptions;
class TStringGrid;

// The destination's date-format choices become the column's pick list; with
// none, the column is hidden.
void SetGridPickList(TStringGrid* grid, TDestOptions& destOptions, int column);
// One data row per source column of the session's current source: include
// flag, source name, destination name, date format and, unless
// numericColumn is -1, the numeric flag.
void FillFieldMapGrid(TStringGrid* grid, TConvertSession& session, int includeColumn, int sourceColumn,
                      int destColumn, int dateFormatColumn, int numericColumn);
// source is a file source with the file name as a column and name is
// exactly "FileName".
bool IsFileNameColumn(const TSourceOptions& source, const std::string& name);
// When the column's title is not empty: its width := the width of name +
// "good".
void FitHeaderColumnWidth(TStringGrid* grid, int column, const QString& name);
// A column wider than 300 goes back to 300; otherwise one narrower than
// value grows to value + "ok". Widths never shrink otherwise.
void FitColumnWidth(TStringGrid* grid, int column, const QString& value);
// The column names as titles (when the reader has a header) and the
// reader's first records, at most maxRows of them; reading stops at the end
// of the reader, so a file of fewer records gets no empty rows. Values are
// cut to their first 600 characters. The reader must be open.
void FillPreviewGrid(TStringGrid* grid, TDataReader& reader, int maxRows);
void CheckAllGridRows(TStringGrid* grid, int column);
void UncheckAllGridRows(TStringGrid* grid, int column);
QString BoolToCheckText(bool value);
// Included rows need a destination, at least one row is included, and no
// two included rows share a destination (letter case ignored, as the
// server ignores it). A failure
// shows its message, focuses the grid and makes the row current.
bool ValidateFieldMap(TStringGrid* grid, int includeColumn, int destColumn);
// The fields (in their order) that no included row names as its
// destination, letter case ignored: a run leaves them NULL or at their
// default.
QStringList UnfilledFields(TStringGrid* grid, int includeColumn, int destColumn, const QStringList& fields);
