// The objects the application object publishes at start-up for every part of
// the program, the interface included: each database side's object
// factories and the convert-type options of the session being run. Empty
// (null) until the application object fills them. With them, what the
// database code asks of the interface and of the writer units: the logon
// and create-table dialogs, the SSH key question and the database reader
// and writer makers, each unset until its owner fills it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "UScopedHooks.h"

class TConvertTypeOptions;
class TCreateTableDialogHook;
class TDataReader;
class TDataWriter;
class TDBConvertObjectFactory;
class TDBLogonDialog;
class TDBObjectFactory;
class TUniConnection;

struct TAppSlots {
  // The convert-type options of the session being run.
  TConvertTypeOptions* CurrentTypeOptions = nullptr;
  TDBObjectFactory* SourceDBObjectFactory = nullptr;
  TDBObjectFactory* DestDBObjectFactory = nullptr;
  TDBConvertObjectFactory* SourceConvertObjectFactory = nullptr;
  TDBConvertObjectFactory* DestConvertObjectFactory = nullptr;
  // The application's destination side as the DBF helper sees it, to adjust
  // the types for its table format (null when there is none).
  TDBObjectFactory* DBFDestinationFactory = nullptr;

  // Asks the user to confirm an unknown SSH server key (OK = true). The
  // interface fills it at start-up; while it is empty (command-line runs)
  // an unknown key is refused without a question.
  std::function<bool(const std::string& question)> SSHConfirm;
  // Makes the logon dialog of a kind (TDBLogon); empty (no dialog) until the
  // interface starts.
  std::function<std::unique_ptr<TDBLogonDialog>(const std::string& typeName)> LogonDialogMaker;
  // Makes the create-table dialog (TCreateTableDialogHook::Create). The
  // interface installs a maker of its real dialog; empty (command-line
  // runs, no display): the window-less default.
  std::function<std::unique_ptr<TCreateTableDialogHook>()> CreateTableDialogMaker;
  // The reader of a database side (TDBConvertObjectFactory); readBuffer:
  // rows per fetch, 0 for the reader's own default. Empty: TUniDBReader.
  std::function<std::unique_ptr<TDataReader>(TUniConnection* connection, int readBuffer)> DBReaderMaker;
  // The writer of the connection's provider (the MySQL writer for "MySQL");
  // RegisterDatabaseWriters fills it. Empty: "No database writer is
  // available".
  std::function<std::unique_ptr<TDataWriter>(TUniConnection* connection)> DBWriterMaker;
};

// The program's one set.
TAppSlots& AppSlots();

// A blank set for a test's lifetime; the previous set comes back after it.
using TScopedAppSlots = TScopedHooks<TAppSlots, &AppSlots>;
