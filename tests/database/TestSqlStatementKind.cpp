/*
 * Checks ChangesSchemasOrTables against a list of statements, where true stands for a lasting
 * change to databases, tables or views.
 */
#include <gtest/gtest.h>

#include "USqlStatementKind.h"

TEST(SqlStatementKind, StatementsThatChangeSchemasOrTables) {
  // Leading comments and clauses such as "definer" must be passed over to reach the object word.
  // Temporary tables, indexes, procedures and users do not count, nor do the words "create table"
  // inside quotes. "creating" shows that whole words are compared, and a lone "create" is simply
  // false.
  const struct {
    const char* Sql;
    bool Changes;
  } cases[] = {
      {"create database shop", true},
      {"CREATE SCHEMA IF NOT EXISTS `shop`", true},
      {"drop database shop", true},
      {"  /* note */ create table t (a int)", true},
      {"-- a table\ncreate table if not exists t like u", true},
      {"create or replace algorithm=merge definer=`root`@`%` sql security definer view v as select 1", true},
      {"rename table a to b, c to d", true},
      {"alter table t rename to u", true},
      {"drop table if exists a, b", true},
      {"create temporary table t (a int)", false},
      {"drop temporary table if exists t", false},
      {"create unique index i on t (a)", false},
      {"create index i on t (a)", false},
      {"create procedure p() select 'table'", false},
      {"create user 'table'@'%'", false},
      {"insert into t select * from `create table`", false},
      {"select 'create table'", false},
      {"creating table", false},
      {"create", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangesSchemasOrTables(c.Sql), c.Changes) << c.Sql;
}
