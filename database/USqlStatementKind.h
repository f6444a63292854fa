// What a statement of the SQL window does to the database's catalogue, read
// from its first words (blanks, comments, quoted names and "=" values
// between them are skipped).
#pragma once

#include <string_view>

// True for a statement that creates, drops, renames or alters a database,
// schema, table or view ("create table", "drop database if exists",
// "create or replace view", "rename table", "alter table"); false for
// temporary tables, indexes, routines, triggers, users and every other
// statement.
bool ChangesSchemasOrTables(std::string_view statement);
