// The application layer that owns the session machinery. The object is built
// in two phases: the constructor fills the application-object slot, then
// Initialise creates the factories and data objects through virtual
// operations, so that the product's overrides run. Whoever builds it (the
// program's main) owns it through a TOwner, which frees what Initialise
// created while the object is still whole, then deletes it.
#pragma once

#include <memory>

#include "UDataApp.h"

class TBatchFileCreator;
class TSessionManager;

class TConvertSessionObjectFactory;

class TConvertApp : public TDataApp {
public:
  ~TConvertApp() override;

  // Finalises an application object, then deletes it.
  struct TDeleter {
    void operator()(TConvertApp* app) const;
  };
  // The owner of an application object of class T.
  template <class T>
  using TOwner = std::unique_ptr<T, TDeleter>;

  // The object in the application-object slot as a TConvertApp; raises
  // "TConvertApp not create." when there is none.
  static TConvertApp* GetInstance();

  // The interface or command-line run, then what Initialise created is freed
  // and the slot emptied; the object itself stays with its owner.
  void Start() override;

  // Dates read from a database source are handed on as ISO texts; false.
  virtual bool UseIsoDateText() { return false; }
  // The value published at start-up, read by the database reader.
  static bool UseIsoDateTextFlag();

  // The factory NewSessionObjectFactory made (null when it made none); it is
  // also published in the session-object-factory slot.
  TConvertSessionObjectFactory* SessionObjectFactory() const { return FSessionObjectFactory.get(); }
  TSessionManager* SessionManager() const { return FSessionManager.get(); }
  TBatchFileCreator* BatchFileCreator() const { return FBatchFileCreator.get(); }

protected:
  TConvertApp();

  // Builds an application object of class T, initialises it and hands it to
  // the caller. When the initialisation fails, the error is reported (error
  // report in the interface; standard error and "exception.log" on the
  // command line), the half-built object is destroyed and the silent abort is
  // raised.
  template <class T>
  static TOwner<T> Construct() {
    TOwner<T> app(new T());
    app->Initialise();
    return app;
  }

  // Creates the session object factory and stores it in
  // FSessionObjectFactory.
  virtual void NewSessionObjectFactory() {}
  // Create and free the database sides.
  virtual void CreateDataObjects() = 0;
  virtual void FreeDataObjects() = 0;

  // Frees what Initialise created, in reverse dependency order, and clears
  // the slot. Runs once: at the end of Start, or when a failed Initialise
  // gives up, or by the owner's deleter.
  void Finalise();

  std::unique_ptr<TConvertSessionObjectFactory> FSessionObjectFactory;
  std::unique_ptr<TBatchFileCreator> FBatchFileCreator;
  std::unique_ptr<TSessionManager> FSessionManager;

private:
  void Initialise();
  bool FInitialised = false;
  bool FFinalised = false;
};
