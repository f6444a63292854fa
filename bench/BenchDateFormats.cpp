// Values per second through the date and number converters, beside a baseline
// that only copies each value into the same reused buffer.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "UMysqlDateFormatParser.h"
#include "UNumberFormatParser.h"

namespace {

// Calls f with 0 to count - 1 and divides count by the elapsed seconds. The callable's type is a
// template parameter, so the compiler can inline it and the loop itself adds little to the time.
template <class F>
double PerSecond(int64_t count, F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < count; ++i) f(i);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return static_cast<double>(count) / s;
}

}  // namespace

int main() {
  const int64_t n = 2000000;
  auto parser = TDateFormatParser::New<TMysqlDateFormatParser>(TDateLocaleFacts{});
  struct {
    const char* Name;
    std::vector<std::string> Values;
    const char* Format;
  } const cases[] = {
      {"plain date-time", {"2020-02-25 10:20:30", "1999-12-31 23:59:59"}, "%Y-%m-%d %H:%i:%s"},
      {"month names", {"25 Feb 2020", "01 Dec 1999"}, "%d %M %Y"},
      {"zone offset", {"2020-02-25 10:20:30+05:30", "1999-12-31 23:59:59-08:00"}, "%Y-%m-%d %H:%i:%s"},
      {"seven fraction digits", {"2020-02-25 10:20:30.1234567"}, "%Y-%m-%d %H:%i:%s.%f"},
      {"spreadsheet serial", {"43886", "36525"}, "Excel Date"},
  };
  // The zone-offset format is the generic one, as a session may store it.
  std::string buffer;
  // Each measured call adds its result to this volatile, so the compiler cannot drop the work as
  // unused.
  volatile size_t sink = 0;
  for (const auto& c : cases) {
    // The zone case ignores its own Format entry, which has no zone part.
    const std::string format =
        std::string(c.Name) == "zone offset" ? "yyyy-mm-dd hh24:mi:ssTZR" : std::string(c.Format);
    // The modulo cycles through the case's values: with two, i = 0, 1, 2 picks entries 0, 1, 0.
    // Once buffer has grown to the longest value, assign needs no new memory, which keeps the
    // baseline a bare copy.
    const double base = PerSecond(n, [&](int64_t i) {
      buffer.assign(c.Values[static_cast<size_t>(i) % c.Values.size()]);
      sink = sink + buffer.size();
    });
    const double conv = PerSecond(n, [&](int64_t i) {
      sink = sink + parser->ConvertValue(c.Values[static_cast<size_t>(i) % c.Values.size()], format).size();
    });
    // The factor says how many times slower converting is than copying: 50 million copies against
    // 5 million conversions a second prints 10.0x.
    std::printf("ConvertValue %-22s %12.0f values/s   baseline copy %12.0f values/s   (%.1fx)\n", c.Name, conv, base,
                base / conv);
  }
  const std::vector<std::string> detect = {"2020-02-25 10:20:30", "25/02/2020", "Tue, 25 Feb 2020 10:20:30 +0100",
                                           "hello"};
  // A tenth of the calls, 200,000, so each of the four texts is tried 50,000 times. The last one,
  // "hello", is no date and measures a miss.
  const double det = PerSecond(n / 10, [&](int64_t i) {
    sink = sink + parser->Detector().DetectRow(detect[static_cast<size_t>(i) % detect.size()]);
  });
  std::printf("Detect (mixed shapes)              %12.0f values/s\n", det);

  const TNumberFormatParser numbers('.', '.');
  const std::vector<std::string> nums = {"1,234.50", "12.50-", "42", "$1,234"};
  // Classify and the rewrite are timed together, since the rewrite needs the class that Classify
  // finds.
  const double num = PerSecond(n, [&](int64_t i) {
    const std::string& v = nums[static_cast<size_t>(i) % nums.size()];
    numbers.ToSqlNumber(v, numbers.Classify(v), "", buffer);
    sink = sink + buffer.size();
  });
  std::printf("Number classify + rewrite          %12.0f values/s\n", num);
  return 0;
}
