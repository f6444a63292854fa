/*
 * Runs a script's statements one after another on one connection and reports each outcome to the
 * handlers. SetSQL gathers the parameter names, so values are set after it and before Execute.
 * Execute then splits the text and copies those values by name into each statement's query.
 */
#include "UUniScript.h"

#include "USqlText.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

void TUniScript::SetSQL(std::string_view sql) {
  FSQL = sql;
  // Without a connection the names are found by MySQL rules; a connection set later does not
  // repeat the search.
  TSqlSyntax syntax = FConnection ? FConnection->Syntax() : TSqlSyntax::MySQL();
  std::vector<std::string> names;
  for (const TSqlParamRef& r : FindSqlParamRefs(FSQL, syntax)) names.push_back(r.Name);
  FParams.Rebuild(names);
}

void TUniScript::Execute() {
  if (!FConnection) throw Exception("Connection is not defined");
  if (!FConnection->Connected()) FConnection->Connect();
  TUniQuery own(FConnection);
  for (const TSqlStatement& st : SplitSqlScript(FSQL, FConnection->Syntax())) {
    TUniQuery& q = FDataSet ? *FDataSet : own;
    int64_t affected = 0;
    try {
      q.Close();
      if (FDataSet) q.SetConnection(FConnection);
      q.SetSQL(st.Text);
      for (int i = 0; i < q.Params().Count(); ++i) {
        TUniParam& to = q.Params()[i];
        const TUniParam& from = FParams.ParamByName(to.Name());
        to.SetDataType(from.DataType());
        if (from.IsNull())
          to.Clear();
        else if (from.Kind(0) == TParamValueKind::Integer)
          to.SetAsInteger(from.Integer(0));
        else if (from.Kind(0) == TParamValueKind::Float)
          to.SetAsFloat(from.Float(0));
        else
          to.SetAsString(from.Text(0));
      }
      if (FDataSet)
        q.Open();
      else
        q.Execute();
      affected = q.RowsAffected();
    } catch (const Exception& e) {
      TErrorAction action = TErrorAction::eaFail;
      if (FOnError) FOnError(*this, e, st.Text, action);
      if (action == TErrorAction::eaFail) throw;
      if (action == TErrorAction::eaAbort) return;
      continue;
    }
    // Outside the try, so an exception from this handler leaves Execute and never reaches
    // FOnError.
    if (FAfterExecute) FAfterExecute(*this, st.Text, affected);
  }
}
