// Database kinds by name, field-type classes, the null and empty-value
// words, parameter names, the connection caption and the numeric display
// formats of a result.
//
// A kind is known by its display name ("MySQL", "SQL Server" ...), its kind
// code ("Mysql", "MsSql" ...; INI sections and file-name prefixes) and,
// in a product's kind text, by a short code ("My", "Sql" ...).
#pragma once

#include <string>
#include <string_view>

#include "UFieldTypes.h"

class TUniConnection;
class TUniField;
class TUniQuery;

// "My" -> "Mysql", "Ora" -> "Oracle", "PG" -> "Postgres", "Sql" -> "MsSql",
// "Mdb" -> "Access"; any other text unchanged.
std::string ShortCodeToDBKindCode(std::string_view shortCode);
// "MsSql" -> "SQL Server", "Mysql" -> "MySQL", "Postgres" -> "PostgreSQL",
// "Sqlite" -> "SQLite", "Dbf" -> "DBF"; any other text unchanged.
std::string GetDBKindDisplayName(std::string_view kindCode);
// The kind code of a display name, by what the lower-cased name contains
// (postgres, sql server, mysql, sqlite, dbf, in this order); else the name.
std::string GetDBKindCode(std::string_view displayName);

bool IsBinaryLobFieldType(TFieldType type);
bool IsTextLobFieldType(TFieldType type);
bool IsLobFieldType(TFieldType type);
bool IsDateTimeFieldType(TFieldType type);    // date, time, date-time, time stamp
bool IsDateOrTimeFieldType(TFieldType type);  // date, time, date-time
// smallint, integer, word, float, currency, BCD, auto-increment, large
// integer (not the wide decimal ftFMTBcd).
bool IsNumericFieldType(TFieldType type);
// The numeric types that hold whole numbers only: smallint, integer, word,
// auto-increment, large integer.
bool IsIntegerFieldType(TFieldType type);
// The types whose columns take their values as numbers when rows are
// written: the numeric types and the wide decimal ftFMTBcd, which the
// MySQL provider reports for a DECIMAL of more than 15 digits.
bool IsNumberColumnFieldType(TFieldType type);
bool IsStringFieldType(TFieldType type);

// True when the text contains "varchar" (this letter case), "(" and ")".
bool IsVarcharWithLength(std::string_view typeText);
// True exactly for "null" and "(null)".
bool IsNullText(std::string_view value);
// True for "", "-", "--" and, in any letter case, "N/A" and "NA".
bool IsEmptyValueText(std::string_view value);

// A date as "yyyy-mm-dd", a time as "hh:nn:ss", a date-time as
// "yyyy-mm-dd hh:nn:ss"; other types as their text. Raises for a date or
// time text that is no valid calendar value (such as a zero date).
std::string FieldValueAsText(const TUniField& field);

// "p_" + the column name with blanks and punctuation made "_", line breaks
// removed and cut before a "/", at most 28 characters, + "_0".
std::string MakeParamName(std::string_view columnName);

// user@server:port:database, leaving out what is not set.
std::string GetConnectionCaption(const TUniConnection& connection);

// Closes and reopens a "DBF" connection so that its engine sees changes.
void ReopenIfDBF(TUniConnection& connection);

// The display format of a numeric field: "#0" for integer types, "#0." +
// precision "#" for floats, "#0." + scale "#" for decimals; empty for
// every other type (64-bit integers too).
std::string NumericDisplayFormat(TFieldType type, int precision, int scale);
// Display formats of the numeric fields of an open query
// (NumericDisplayFormat); other fields keep theirs.
void SetNumericDisplayFormats(TUniQuery& query);
// A value's text as a grid shows it through its field's display format.
// "#0." + n "#" (a float's): the shortest text that reads back to the same
// double, in plain digits, rounded to n decimals when it has more, trailing
// zeros dropped; so a double shows no more digits than it holds. Any other
// format, and a text that is no number, shows the text as it is.
std::string FormatDisplayValue(std::string_view text, std::string_view format);
