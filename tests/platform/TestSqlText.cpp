/*
 * Checks, without a database, the helpers that turn named parameters into "?", split a script into
 * statements and trim a statement's tail. The tests walk tables of cases and print the SQL when
 * one fails. What counts as a quote or comment depends on the TSqlSyntax passed in, so the same
 * text may have different results for MySQL and SQLite.
 */
#include <gtest/gtest.h>

#include "USqlText.h"

namespace {

// Folds both results of ReplaceSqlParams into one string, so a case needs a single expected text:
// the marked SQL, " |", then the names in order of appearance. ":a, :b, :a" gives "?, ?, ? | a b
// a", a repeated name being listed again.
std::string Names(std::string_view sql, const TSqlSyntax& syntax) {
  std::vector<std::string> names;
  std::string marked = ReplaceSqlParams(sql, syntax, names);
  std::string out = marked + " |";
  for (const auto& n : names) out += " " + n;
  return out;
}

}  // namespace

// In MySQL "--" opens a comment only before a blank, so "1--:x" holds a parameter there and none
// in SQLite. Neither ":=" nor "::" starts a name.
TEST(SqlText, ParametersOutsideQuotesNamesAndComments) {
  struct Case {
    const char* sql;
    bool sqlite;
    const char* expected;
  } cases[] = {
    {"insert into t values (:a, :b, :a)", false, "insert into t values (?, ?, ?) | a b a"},
    {"select ':x', \":y\", `:z`, :w", false, "select ':x', \":y\", `:z`, ? | w"},
    {"select 1 -- :x\n, :y # :z\n/* :c */ from t", false, "select 1 -- :x\n, ? # :z\n/* :c */ from t | y"},
    {"select @v:=1, a::int, :p", false, "select @v:=1, a::int, ? | p"},
    {"select 'it''s :no', 'a\\' :still_text', :yes", false, "select 'it''s :no', 'a\\' :still_text', ? | yes"},
    // SQLite: a backslash is an ordinary character and "#" no comment.
    {"select 'a\\', :p # :q", true, "select 'a\\', ? # ? | p q"},
    {"select 1--:x", true, "select 1--:x |"},
    {"select 1--:x", false, "select 1--? | x"},
    {"select :p_gr\xC3\xB6\xC3\x9F" "e_0, :p_1x", false, "select ?, ? | p_gr\xC3\xB6\xC3\x9F" "e_0 p_1x"},
    {"select 'unterminated :x", false, "select 'unterminated :x |"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names(c.sql, c.sqlite ? TSqlSyntax::SQLite() : TSqlSyntax::MySQL()), c.expected) << c.sql;
}

TEST(SqlText, ScriptSplitsAtDelimitersOutsideLiterals) {
  struct Case {
    const char* script;
    std::vector<std::string> texts;
    std::vector<int> lines;
  } cases[] = {
    {"insert into t values (1);\ninsert into t values (2)  ;\n\ninsert into t values (3)",
     {"insert into t values (1)", "insert into t values (2)", "insert into t values (3)"},
     {1, 2, 4}},
    {"select ';' as a; -- x;y\nselect `a;b` from t; /* ; */",
     {"select ';' as a", "-- x;y\nselect `a;b` from t"},
     {1, 1}},
    {"select 1;\n-- only a comment\n;\n/*!40101 SET NAMES utf8mb4 */;",
     {"select 1", "/*!40101 SET NAMES utf8mb4 */"},
     {1, 4}},
    {"DELIMITER $$\ncreate procedure p() begin select 1; select 2; end$$\ndelimiter ;\ncall p();",
     {"create procedure p() begin select 1; select 2; end", "call p()"},
     {2, 4}},
  };
  for (const Case& c : cases) {
    std::vector<TSqlStatement> got = SplitSqlScript(c.script, TSqlSyntax::MySQL());
    // Must stop the test on a mismatch, as the loop below indexes both lists by got's size.
    ASSERT_EQ(got.size(), c.texts.size()) << c.script;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Text, c.texts[i]) << c.script;
      EXPECT_EQ(got[i].Line, c.lines[i]) << c.script;
    }
  }
}

// Only the tail goes: leading blanks and inner comments stay.
TEST(SqlText, TailOfDelimitersBlanksAndCommentsIsTrimmed) {
  struct Case {
    const char* sql;
    bool sqlite;
    const char* expected;
  } cases[] = {
    {"select * from t where id <= 5 order by id;", false, "select * from t where id <= 5 order by id"},
    {"  select 1 ;; \r\n\t", false, "  select 1"},
    {"select 1; -- the end", false, "select 1"},
    {"select 1 # note\n", false, "select 1"},
    {"select 1 /* a; b */ ;\n/* c */", false, "select 1"},
    {"select ';' -- x\n", false, "select ';'"},
    {"select 1 /*!40101 x */;", false, "select 1 /*!40101 x */"},
    {"select a -- inner\n from t;", false, "select a -- inner\n from t"},
    {"select 'unterminated ; -- x", false, "select 'unterminated ; -- x"},
    {"select 1 # not a comment;", true, "select 1 # not a comment"},
    {";  -- nothing", false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrimSqlTail(c.sql, c.sqlite ? TSqlSyntax::SQLite() : TSqlSyntax::MySQL()), c.expected) << c.sql;
}
