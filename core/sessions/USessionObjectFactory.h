// The object that knows which classes make up a session of each convert
// type. The application creates one at start-up and publishes it.
#pragma once

#include <memory>
#include <string>

class TConvertSession;
class TOutputer;
class TSessionExecutor;

class TSessionObjectFactory {
public:
  TSessionObjectFactory() = default;
  virtual ~TSessionObjectFactory() = default;
  TSessionObjectFactory(const TSessionObjectFactory&) = delete;
  TSessionObjectFactory& operator=(const TSessionObjectFactory&) = delete;

  // The file's extension is one of the registered session extensions
  // (letter case counts).
  virtual bool IsSessionFile(const std::string& fileName) const = 0;
  // A session of the file's convert type, loaded from the file.
  virtual std::unique_ptr<TConvertSession> NewSessionFromFile(const std::string& fileName) = 0;
  // A new executor; the file name is not used.
  virtual std::unique_ptr<TSessionExecutor> NewSessionExecutor(const std::string& fileName) = 0;
  // The outputer of a command-line run, writing to logFileName.
  virtual std::unique_ptr<TOutputer> NewSessionOutputer(const std::string& fileName,
                                                        const std::string& logFileName) = 0;
};
