/*
 * Checks the option models that a session file is made of: how they are saved, loaded, compared,
 * copied and described. Each is written to an INI section, compared with the exact text, read into
 * a new object and compared by Equals. Later tests fix the defaults that loading applies and the
 * grouping of blob files into numbered folders. The models are used directly, without a session
 * around them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "TestSupport.h"
#include "UBlobUnloadOptions.h"
#include "UConvertMiscOptions.h"
#include "UConvertRowsSelectOptions.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {

// Holds functions and not models, so each case builds its filled and its empty object anew.
// ExpectedText is the whole file, which fixes the order of the keys as well as their values.
struct TModelCase {
  const char* Name;
  std::function<std::unique_ptr<TDataConvertModel>()> MakeFilled;
  std::function<std::unique_ptr<TDataConvertModel>()> MakeEmpty;
  std::string ExpectedText;
};

}  // namespace

TEST(ConvertModels, SaveWritesTheExactKeysAndLoadReadsThemBack) {
  const TModelCase cases[] = {
      {"misc options",
       [] {
         auto m = std::make_unique<TConvertMiscOptions>();
         // Seven is neither the 0 of a new object nor the 50 that loading gives a missing key, so
         // a lost value cannot pass unnoticed.
         m->ErrorsToAllow = 7;
         return m;
       },
       [] { return std::make_unique<TConvertMiscOptions>(); }, "[Options]\r\nErrorsToAllow=7\r\nLogFile=\r\n"},
      {"rows select options",
       [] {
         auto m = std::make_unique<TConvertRowsSelectOptions>();
         m->LoadRowsType = "Part";
         m->LoadRows = 100;
         m->SkipRows = 10;
         return m;
       },
       [] { return std::make_unique<TConvertRowsSelectOptions>(); },
       "[Options]\r\nLoadRowsType=Part\r\nLoadRows=100\r\nSkipRows=10\r\n"},
      {"large-object options",
       [] {
         auto m = std::make_unique<TLobConvertOptions>();
         m->ExportClob = true;
         return m;
       },
       [] { return std::make_unique<TLobConvertOptions>(); }, "[Options]\r\nExportBlob=0\r\nExportClob=1\r\n"},
      {"blob unload options",
       [] {
         auto m = std::make_unique<TBlobUnloadOptions>();
         m->ExportBlob = true;
         m->ToSeparateFile = true;
         m->FolderRoot = "/data/blobs";
         m->FolderFileCount = 500;
         return m;
       },
       [] { return std::make_unique<TBlobUnloadOptions>(); },
       "[Options]\r\nExportBlob=1\r\nExportClob=0\r\nToSeparateFile=1\r\nFolderRoot=/data/blobs\r\n"
       "FolderFileCount=500\r\n"},
  };
  for (const TModelCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string file = dir.File("session.ini");
    auto saved = c.MakeFilled();
    saved->SaveToFile(file, "Options");
    EXPECT_EQ(ReadWholeFile(file), c.ExpectedText);

    auto loaded = c.MakeEmpty();
    // The empty model must differ first, or the equality after loading would prove nothing.
    EXPECT_FALSE(loaded->Equals(*saved));
    loaded->LoadFromFile(file, "Options");
    EXPECT_TRUE(loaded->Equals(*saved));
    // Saving the loaded model again gives the same text.
    const std::string again = dir.File("again.ini");
    loaded->SaveToFile(again, "Options");
    EXPECT_EQ(ReadWholeFile(again), c.ExpectedText);
  }
}

// Each section feeds one model and mixes missing, blank and odd values. A boolean is true if its
// text begins with "1", so "1yes" counts and "True" does not.
TEST(ConvertModels, LoadingAppliesDefaultsAndTheLeadingOneBooleanRule) {
  TTempDir dir;
  const std::string file = dir.File("session.ini");
  WriteWholeFile(file,
                 "[Misc]\r\nLogFile=run.log\r\n"
                 "[Rows]\r\nLoadRows= \r\n"
                 "[Blob]\r\nExportBlob=True\r\nExportClob=1yes\r\nToSeparateFile=\r\n");

  TConvertMiscOptions fresh;
  EXPECT_EQ(fresh.ErrorsToAllow, 0);  // a model that was never loaded
  // ErrorsToAllow has two defaults: 0 in a new object and 50 once a section without the key is
  // loaded. Code that builds this model without loading it gets the 0.
  TConvertMiscOptions misc;
  misc.LoadFromFile(file, "Misc");
  EXPECT_EQ(misc.ErrorsToAllow, 50);
  EXPECT_EQ(misc.LogFile, "run.log");

  TConvertRowsSelectOptions rows;
  // The 9 set here, like the ToSeparateFile set further down, must be overwritten: a blank key
  // resets the field to its default and does not keep the old value.
  rows.LoadRows = 9;
  rows.LoadFromFile(file, "Rows");
  EXPECT_EQ(rows.LoadRows, 0);  // blank: the default
  EXPECT_EQ(rows.LoadRowsType, "");

  TBlobUnloadOptions blob;
  blob.ToSeparateFile = true;
  blob.LoadFromFile(file, "Blob");
  EXPECT_FALSE(blob.ExportBlob);  // "True" does not begin with "1"
  EXPECT_TRUE(blob.ExportClob);
  EXPECT_FALSE(blob.ToSeparateFile);  // empty: the default
  EXPECT_EQ(blob.FolderFileCount, 1000);

  // A group of no rows would divide by zero when the first blob is saved.
  WriteWholeFile(file, "[Blob]\r\nFolderFileCount=0\r\n");
  // The error names the file, the key, the text found and the accepted range, so a user can mend
  // the file by hand.
  EXPECT_EQ(ErrorOf([&] { blob.LoadFromFile(file, "Blob"); }),
            "Session file \"" + file + "\": \"FolderFileCount\" is \"0\", but it must be a whole number from 1 to "
            "2147483647.");
}

// Equals tells "Part" from "part", while IsPartRows ignores case. Two models can thus act alike
// and still count as different.
TEST(ConvertModels, EqualsComparesTextsExactly) {
  TConvertRowsSelectOptions a, b;
  a.LoadRowsType = "Part";
  b.LoadRowsType = "part";
  EXPECT_FALSE(a.Equals(b));
  EXPECT_TRUE(a.IsPartRows());
  EXPECT_TRUE(b.IsPartRows());
  b.LoadRowsType = "Part";
  EXPECT_TRUE(a.Equals(b));
  b.SkipRows = 1;
  EXPECT_FALSE(a.Equals(b));

  TBlobUnloadOptions x, y;
  y.ExportClob = true;  // differs only in a base field
  EXPECT_FALSE(x.Equals(y));
  EXPECT_FALSE(x.Equals(a));  // another class is never equal
}

TEST(ConvertModels, DescribeNamesTheClass) {
  EXPECT_EQ(TConvertMiscOptions().Describe(), "DataConvertModel class TConvertMiscOptions");
  EXPECT_EQ(TBlobUnloadOptions().Describe(), "DataConvertModel class TBlobUnloadOptions");
}

// Assign works from the fuller model to the plainer one, which takes the fields it shares. The
// other direction throws, because the source has no folder settings to give.
TEST(BlobUnloadOptions, AssignCopiesTheWholeFamily) {
  TBlobUnloadOptions source;
  source.ExportBlob = true;
  source.ToSeparateFile = true;
  source.FolderRoot = "/b";
  source.FolderFileCount = 10;
  TBlobUnloadOptions target;
  target.Assign(source);
  EXPECT_TRUE(target.Equals(source));

  TLobConvertOptions lob;
  lob.Assign(source);
  EXPECT_TRUE(lob.ExportBlob);
  EXPECT_THROW(target.Assign(lob), Exception);
}

// The folder is the row number divided by the group size, rounded down, and both parts are padded
// to eight digits. Row 1234 gives 1234 / 1000 = 1, hence 00000001/00001234. Longer numbers are not
// cut: the last row has a folder of nine digits.
TEST(BlobUnloadOptions, FilePathsGroupRowNumbers) {
  TBlobUnloadOptions o;
  o.FolderRoot = "/blobs";
  o.FolderFileCount = 1000;
  const struct {
    int64_t Row;
    const char* Path;
  } cases[] = {
      {999, "/blobs/00000000/00000999"},
      {1000, "/blobs/00000001/00001000"},
      {1234, "/blobs/00000001/00001234"},
      {123456789012, "/blobs/123456789/123456789012"},
  };
  for (const auto& c : cases) EXPECT_EQ(o.GetBlobFilePath(c.Row), c.Path);
  // Loading refuses 0, but code can still set the field, so both methods must throw before they
  // divide by it.
  o.FolderFileCount = 0;
  EXPECT_THROW(o.GetBlobFilePath(1), Exception);
  EXPECT_THROW(o.ForceBlobFolder(1), Exception);
}

// Row 2500 belongs to group 2500 / 1000 = 2. Neither the root nor the group folder exists
// beforehand, so one call must make both.
TEST(BlobUnloadOptions, ForceBlobFolderMakesRootAndGroup) {
  TTempDir dir;
  TBlobUnloadOptions o;
  o.FolderRoot = dir.File("blobs");
  o.FolderFileCount = 1000;
  o.ForceBlobFolder(2500);
  EXPECT_TRUE(DirectoryExists(dir.File("blobs/00000002")));
  o.ForceBlobFolder(2501);  // existing folders are fine
  // GetBlobFilePath gives no extension; the caller appends it. Row 2501 falls into the same group,
  // so the file lands in the folder made for 2500.
  WriteWholeFile(o.GetBlobFilePath(2501) + ".img.blob", "x");
  EXPECT_TRUE(FileExists(dir.File("blobs/00000002/00002501.img.blob")));
}
