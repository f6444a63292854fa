// Reading speed of the text reader beside a bare block-and-split loop.
//
// Generates a CSV of at least 1 GB (the size in MB may be given as the first
// argument) in a temporary folder under /tmp, then measures in one run:
//   (a) reading the file in 4 MiB blocks and splitting every field;
//   (b) TTxtReader reading every record and every value.
// Prints MB/s of both, their ratio, and the peak resident memory of (b)
// above the program's baseline. The file is deleted at the end.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "UTxtReader.h"
#include "USysUtils.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point since) { return std::chrono::duration<double>(TClock::now() - since).count(); }

struct TRandom {
  uint64_t State = 0x9E3779B97F4A7C15ULL;
  uint64_t Next() {
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return State;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// Mixed columns: id, amount, date, time stamp, name, city, note, flag. One
// field in ten is quoted and holds the delimiter; one in a hundred holds a
// doubled quote; some text is multi-byte.
void AppendField(std::string& out, TRandom& rnd, int column, int64_t row) {
  static const char* const names[] = {"Anna", "Jürgen", "Zoë", "Łukasz", "Søren", "María", "李雷", "Olu", "Émile"};
  static const char* const cities[] = {"Berlin", "Kraków", "São Paulo", "Zürich", "Reykjavík", "Tōkyō", "Paris"};
  int roll = rnd.Below(100);
  bool quoted = roll < 10;
  bool doubled = roll == 0;
  if (quoted) out += '"';
  switch (column) {
    case 0:
      out += std::to_string(row);
      break;
    case 1:
      out += std::to_string(rnd.Below(1000000)) + "." + std::to_string(10 + rnd.Below(90));
      break;
    case 2: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 1990 + rnd.Below(35), 1 + rnd.Below(12), 1 + rnd.Below(28));
      out += buf;
      break;
    }
    case 3: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", 1 + rnd.Below(12), 1 + rnd.Below(28),
                    2000 + rnd.Below(25), rnd.Below(24), rnd.Below(60), rnd.Below(60));
      out += buf;
      break;
    }
    case 4:
      out += names[rnd.Below(9)];
      out += ' ';
      out += names[rnd.Below(9)];
      break;
    case 5:
      out += cities[rnd.Below(7)];
      break;
    case 6:
      out += "note number ";
      out += std::to_string(rnd.Below(100000));
      out += " about things";
      break;
    default:
      out += rnd.Below(2) ? "true" : "false";
      break;
  }
  if (quoted) {
    out += ", with a comma";
    if (doubled) out += " and \"\"quoted\"\" words";
    out += '"';
  }
}

int64_t Generate(const std::string& file, int64_t targetBytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw Exception("Cannot create " + file);
  TRandom rnd;
  std::string chunk = "id,amount,day,stamp,name,city,note,flag\r\n";
  int64_t written = 0;
  for (int64_t row = 1; written < targetBytes; ++row) {
    for (int c = 0; c < 8; ++c) {
      if (c) chunk += ',';
      AppendField(chunk, rnd, c, row);
    }
    chunk += "\r\n";
    if (chunk.size() >= (4u << 20)) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      written += static_cast<int64_t>(chunk.size());
      chunk.clear();
    }
  }
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  written += static_cast<int64_t>(chunk.size());
  if (!out.flush()) throw Exception("Cannot write " + file);
  return written;
}

struct TSplitResult {
  int64_t Records = 0, Fields = 0, Bytes = 0;
};

// (a) pread 4 MiB blocks into one buffer and split every field at commas
// outside quotes and records at line feeds.
TSplitResult BareSplit(const std::string& file) {
  TSplitResult r;
  int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) throw Exception("Cannot open " + file);
  std::string buf(4u << 20, '\0');
  bool inQuote = false;
  int64_t fieldLength = 0;
  int64_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf.data(), buf.size(), offset);
    if (n <= 0) break;
    offset += n;
    const char* p = buf.data();
    for (ssize_t i = 0; i < n; ++i) {
      char c = p[i];
      if (c == '"') {
        inQuote = !inQuote;
      } else if (!inQuote && (c == ',' || c == '\n')) {
        ++r.Fields;
        r.Bytes += fieldLength;
        fieldLength = 0;
        if (c == '\n') ++r.Records;
        continue;
      }
      ++fieldLength;
    }
  }
  ::close(fd);
  return r;
}

// (b) the text reader, every record and every value.
TSplitResult ReadWithTxtReader(const std::string& file, double& countSeconds) {
  TSplitResult r;
  auto start = TClock::now();
  TTxtReader reader;
  reader.SetFileName(file);
  countSeconds = Seconds(start);
  reader.SetDelimiter(',');
  reader.SetQuote('"');
  reader.SetHasHeader(true);
  reader.Open();
  const int columns = reader.GetColumnCount();
  while (reader.HasNext()) {
    reader.Next();
    ++r.Records;
    for (int i = 0; i < columns; ++i) {
      r.Bytes += static_cast<int64_t>(reader.GetValue(i).size());
      ++r.Fields;
    }
  }
  reader.Close();
  return r;
}

int64_t StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t keyLength = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, keyLength, key) == 0) return std::atoll(line.c_str() + keyLength + 1);
  return -1;
}

void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

}  // namespace

int main(int argc, char** argv) {
  int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 1100;
  if (megabytes <= 0) megabytes = 1100;
  char dirTemplate[] = "/tmp/tabulon-bench-XXXXXX";
  if (!::mkdtemp(dirTemplate)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dirTemplate;
  const std::string file = dir + "/bench.csv";
  int status = 0;
  try {
    auto start = TClock::now();
    int64_t size = Generate(file, megabytes * 1000000);
    double mb = static_cast<double>(size) / 1e6;
    std::printf("generated %.1f MB in %.1f s: %s\n", mb, Seconds(start), file.c_str());

    BareSplit(file);  // brings the file into the page cache for both runs

    start = TClock::now();
    TSplitResult bare = BareSplit(file);
    double bareSeconds = Seconds(start);

    int64_t baselineKb = StatusKb("VmRSS:");
    ResetPeakRss();
    double countSeconds = 0;
    start = TClock::now();
    TSplitResult txt = ReadWithTxtReader(file, countSeconds);
    double txtSeconds = Seconds(start);
    int64_t peakKb = StatusKb("VmHWM:");

    double bareRate = mb / bareSeconds;
    double txtRate = mb / txtSeconds;
    double loopRate = mb / (txtSeconds - countSeconds);
    std::printf("(a) bare split:  %.0f MB/s  (%lld records, %lld fields)\n", bareRate,
                static_cast<long long>(bare.Records), static_cast<long long>(bare.Fields));
    std::printf("(b) TTxtReader:  %.0f MB/s  (%lld records, %lld values)\n", txtRate,
                static_cast<long long>(txt.Records), static_cast<long long>(txt.Fields));
    std::printf("    of which line count at SetFileName %.2f s; reading alone %.0f MB/s\n", countSeconds, loopRate);
    std::printf("ratio (b)/(a):   %.2f  (reading alone %.2f)\n", txtRate / bareRate, loopRate / bareRate);
    std::printf("peak RSS of (b): %.1f MiB, %.1f MiB above the baseline of %.1f MiB\n", peakKb / 1024.0,
                (peakKb - baselineKb) / 1024.0, baselineKb / 1024.0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    status = 1;
  }
  ::unlink(file.c_str());
  ::rmdir(dir.c_str());
  return status;
}
