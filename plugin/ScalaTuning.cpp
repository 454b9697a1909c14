// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScalaTuning.h"

#include <cstdint>
#include <vector>

#include "Maths.h"

namespace {

// The equal table's key 60, the default mapping's reference.
constexpr double kMiddleCHz = 261.6255653005986;

// Lines of a text; comment lines (starting with '!') are left out, and so
// are blank ones where blank lines carry nothing.
class Lines {
 public:
  // Only a view is kept: the text has to outlive this object and every line taken from it.
  explicit Lines(std::string_view text) : rest(text) {}
  // The next line that is not a comment; false at the end.
  bool next(std::string_view& line, bool skipBlank) {
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      line = rest.substr(0, end);
      // The test for npos matters: npos + 1 wraps to 0, so without it a last line lacking a
      // newline would be read again forever.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      // Counted before anything is skipped, so that error messages give the line's place in the
      // file, comments and blanks included.
      ++number;
      // Dropped before the tests below, since firstToken does not count a carriage return as blank
      // and an empty CRLF line would look filled.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty() && line.front() == '!') continue;
      if (skipBlank && firstToken(line).empty()) continue;
      return true;
    }
    return false;
  }
  int lineNumber() const { return number; }
  // The rest of the line is ignored, so "3/2 fifth" yields "3/2". A blank line yields an empty
  // token.
  static std::string_view firstToken(std::string_view line) {
    size_t a = 0;
    while (a < line.size() && (line[a] == ' ' || line[a] == '\t')) ++a;
    size_t b = a;
    while (b < line.size() && line[b] != ' ' && line[b] != '\t') ++b;
    return line.substr(a, b - a);
  }

 private:
  std::string_view rest;
  int number = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number [+-]digits[.digits], locale-free and the same bits on
// every platform: at most 18 significant digits are kept, then one
// division by an exact power of ten.
bool parseDecimal(std::string_view t, double& out) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  uint64_t mantissa = 0;
  int kept = 0, exponent = 0, digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!isDigit(c)) return false;
    ++digits;
    // 18 digits always fit in 64 bits. Leading zeros do not count as kept, but those after the
    // point still lower the exponent: "0.05" becomes mantissa 5, exponent -2. Past the limit, a
    // digit before the point only raises the exponent and one after it is dropped.
    if (kept < 18) {
      mantissa = mantissa * 10 + uint64_t(c - '0');
      if (mantissa) ++kept;
      if (point) --exponent;
    } else if (!point) {
      ++exponent;
    }
  }
  // Refuses a lone sign or point, and whole parts so long that more than six digits were dropped.
  if (digits == 0 || exponent > 6) return false;
  double v = double(mantissa);
  // Brings the exponent within the table below, which ends at 1e22, the largest power of ten a
  // double holds exactly. An exponent of -45 takes two rounds and leaves -1.
  for (; exponent < -22; exponent += 22) v /= 1e22;
  static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  v = exponent < 0 ? v / kTens[-exponent] : v * kTens[exponent];
  out = negative ? -v : v;
  return true;
}

bool parseWhole(std::string_view t, int64_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  // At most 18 digits, leading zeros included, so the sum below cannot overflow. An empty token or
  // a bare sign is refused too.
  if (i == t.size() || t.size() - i > 18) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (!isDigit(t[i])) return false;
    v = v * 10 + (t[i] - '0');
  }
  out = negative ? -v : v;
  return true;
}

std::string at(const char* what, int line) { return std::string(what) + " (line " + std::to_string(line) + ")"; }

// One pitch line: cents when it holds a period, else a ratio a/b or a.
bool parsePitch(std::string_view token, double& ratio, std::string& why) {
  // The period alone decides: "2" is the ratio 2/1, while "2." is two cents.
  if (token.find('.') != std::string_view::npos) {
    double cents = 0.0;
    if (!parseDecimal(token, cents)) {
      why = "a pitch in cents is not a number";
      return false;
    }
    // The limit is about 833 octaves either way, which keeps the power of two below finite and
    // above zero.
    if (!(cents >= -1e6 && cents <= 1e6)) {
      why = "a pitch in cents is out of range";
      return false;
    }
    ratio = twmath::pow(2.0, cents / 1200.0);
    return true;
  }
  // Without a slash, substr takes the whole token and den stays 1.
  const size_t slash = token.find('/');
  int64_t num = 0, den = 1;
  if (!parseWhole(token.substr(0, slash), num) ||
      (slash != std::string_view::npos && !parseWhole(token.substr(slash + 1), den))) {
    why = "a ratio is not a number";
    return false;
  }
  // A ratio of zero must not pass: buildScalaTuning divides by the reference key's ratio.
  if (num <= 0 || den <= 0) {
    why = "a ratio is zero or negative";
    return false;
  }
  ratio = double(num) / double(den);
  return true;
}

std::string cleanName(std::string_view text, std::string_view fallback) {
  std::string name;
  for (char c : text) {
    if (name.size() >= 63) break;
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are kept; as negative values they
    // would be dropped with the control characters.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == '\t') c = ' ';
    else if (u < 0x20 || u == 0x7F) continue;
    name += c;
  }
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // The inner call gets an empty fallback, so this recurses once at most.
  if (name.empty() && !fallback.empty()) return cleanName(fallback, {});
  return name.empty() ? std::string("Scala tuning") : name;
}

struct Scale {
  std::vector<double> ratios;  // degrees 1..n; the last is the period
  // Degree d (any integer) as a ratio to degree 0.
  double ratio(int64_t d) const {
    // Must not be zero; parseScale ensures it by refusing a scale without notes.
    const int64_t n = int64_t(ratios.size());
    // C++ division rounds toward zero, so a negative remainder is moved up one period. With 12
    // notes, degree -1 becomes r = 11, q = -1: the eleventh pitch divided by the period.
    int64_t q = d / n, r = d % n;
    if (r < 0) {
      r += n;
      --q;
    }
    const double base = r == 0 ? 1.0 : ratios[size_t(r - 1)];
    return q == 0 ? base : base * twmath::pow(ratios.back(), double(q));
  }
};

bool parseScale(std::string_view text, Scale& scale, std::string& description, std::string& why) {
  Lines lines(text);
  std::string_view line;
  // Blank lines count here: an empty description is valid, and skipping it would take the note
  // count for the description.
  if (!lines.next(line, false)) {
    why = "the scale file is empty";
    return false;
  }
  description = std::string(line);
  int64_t count = 0;
  if (!lines.next(line, true) || !parseWhole(Lines::firstToken(line), count)) {
    why = at("the scale file has no note count", lines.lineNumber());
    return false;
  }
  if (count <= 0) {
    why = "the scale has no notes";
    return false;
  }
  if (count > kMaxScaleNotes) {
    why = "the scale has more than " + std::to_string(kMaxScaleNotes) + " notes";
    return false;
  }
  scale.ratios.clear();
  // Stops at the announced count; lines after the last pitch are not read.
  while (int64_t(scale.ratios.size()) < count) {
    if (!lines.next(line, true)) {
      why = "the scale file holds " + std::to_string(scale.ratios.size()) + " of its " +
            std::to_string(count) + " pitches";
      return false;
    }
    double ratio = 0.0;
    std::string bad;
    if (!parsePitch(Lines::firstToken(line), ratio, bad)) {
      why = at(bad.c_str(), lines.lineNumber());
      return false;
    }
    scale.ratios.push_back(ratio);
  }
  return true;
}

// The defaults serve when no mapping text is given: size 0 maps keys to degrees one by one, with
// key 60 as degree 0.
struct Mapping {
  int64_t size = 0, first = 0, last = 127, middle = 60, reference = 60, octave = 0;
  double referenceHz = kMiddleCHz;
  std::vector<int64_t> degrees;  // -1: unmapped
};

bool parseMapping(std::string_view text, Mapping& m, std::string& why) {
  Lines lines(text);
  std::string_view line;
  struct Field {
    int64_t* value;
    int64_t lo, hi;
    const char* name;
  };
  // In the order the file lists them. The values are written straight into m, even one then found
  // out of range, so a refused mapping has to be discarded.
  const Field fields[] = {{&m.size, 0, kMaxMapSize, "map size"},
                          {&m.first, 0, 127, "first key"},
                          {&m.last, 0, 127, "last key"},
                          {&m.middle, 0, 127, "middle key"},
                          {&m.reference, 0, 127, "reference key"}};
  for (const Field& f : fields) {
    if (!lines.next(line, true)) {
      why = std::string("the keyboard mapping ends before its ") + f.name;
      return false;
    }
    if (!parseWhole(Lines::firstToken(line), *f.value) || *f.value < f.lo || *f.value > f.hi) {
      why = at((std::string("the keyboard mapping's ") + f.name + " is not a whole number from " +
                std::to_string(f.lo) + " to " + std::to_string(f.hi)).c_str(),
               lines.lineNumber());
      return false;
    }
  }
  if (!lines.next(line, true) || !parseDecimal(Lines::firstToken(line), m.referenceHz) ||
      !(m.referenceHz > 0.0 && m.referenceHz <= 1e6)) {
    why = at("the keyboard mapping's reference frequency is not a positive number", lines.lineNumber());
    return false;
  }
  if (!lines.next(line, true) || !parseWhole(Lines::firstToken(line), m.octave) || m.octave < 0 ||
      m.octave > 1000000) {
    why = at("the keyboard mapping's octave degree is not a whole number", lines.lineNumber());
    return false;
  }
  if (m.first > m.last) {
    why = "the keyboard mapping's first key is above its last";
    return false;
  }
  // Starting from -1 lets an x and a missing entry both simply leave their slot alone.
  m.degrees.assign(size_t(m.size), -1);
  // Entries left out at the end are unmapped keys.
  for (int64_t i = 0; i < m.size && lines.next(line, true); ++i) {
    const std::string_view t = Lines::firstToken(line);
    if (t == "x" || t == "X") continue;
    if (!parseWhole(t, m.degrees[size_t(i)]) || m.degrees[size_t(i)] < 0 ||
        m.degrees[size_t(i)] > 1000000) {
      why = at("a keyboard mapping entry is neither a scale degree nor x", lines.lineNumber());
      return false;
    }
  }
  return true;
}

// The scale degree key k plays, or false when the mapping leaves it out.
bool degreeOf(const Mapping& m, int64_t k, int64_t& degree) {
  if (k < m.first || k > m.last) return false;
  const int64_t offset = k - m.middle;
  // Handled apart from the rest, which would divide by zero.
  if (m.size == 0) {
    degree = offset;
    return true;
  }
  // Rounded down as in Scale::ratio. With size 12, middle key 60 and octave degree 12, key 59 has
  // offset -1, so r = 11 and q = -1; an entry of 11 there gives degree 11 - 12 = -1.
  int64_t q = offset / m.size, r = offset % m.size;
  if (r < 0) {
    r += m.size;
    --q;
  }
  const int64_t entry = m.degrees[size_t(r)];
  if (entry < 0) return false;
  degree = entry + q * m.octave;
  return true;
}

}  // namespace

bool buildScalaTuning(std::string_view scl, std::string_view kbm, std::string_view fallbackName,
                      TuningTable& table, std::string& name, std::string& error) {
  if (scl.size() > kMaxTuningTextBytes || kbm.size() > kMaxTuningTextBytes) {
    error = "the tuning file is larger than " + std::to_string(kMaxTuningTextBytes / 1024) + " KiB";
    return false;
  }
  // All work goes into locals, and table and name are assigned only after the last possible
  // refusal, so a failed load leaves the caller's tuning intact.
  Scale scale;
  std::string description;
  if (!parseScale(scl, scale, description, error)) return false;
  Mapping mapping;
  if (!kbm.empty() && !parseMapping(kbm, mapping, error)) return false;
  int64_t referenceDegree = 0;
  if (!kbm.empty()) {
    // Every frequency is measured from this key, so it needs a degree; one outside the first to
    // last key range is refused as well.
    if (!degreeOf(mapping, mapping.reference, referenceDegree)) {
      error = "the keyboard mapping leaves its reference key unmapped";
      return false;
    }
  } else {
    referenceDegree = 0;  // key 60, the middle key
  }
  const double referenceRatio = scale.ratio(referenceDegree);
  TuningTable made;
  made.setEqual();
  for (int k = 0; k < 128; ++k) {
    int64_t degree = 0;
    if (!degreeOf(mapping, k, degree)) {
      // Only the flag changes; the key's frequency stays as setEqual left it.
      made.sounds[k] = false;
      continue;
    }
    // The reference key gets exactly the ratio 1 and so the reference frequency. With a 12-tone
    // equal scale, one-to-one mapping, middle key 60 and key 69 at 440 Hz, key 60 gets 440 /
    // 1.6818, about 261.63 Hz, before heldKeyFrequency is applied.
    made.frequency[k] = heldKeyFrequency(mapping.referenceHz * (scale.ratio(degree) / referenceRatio));
  }
  table = made;
  name = cleanName(description, fallbackName);
  return true;
}
