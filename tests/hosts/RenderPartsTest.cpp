// SPDX-License-Identifier: GPL-3.0-or-later
// The render tool's smaller parts: WAV writer, SHA-256, command line, tables.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "InfoTable.h"
#include "Options.h"
#include "Progress.h"
#include "Sha256.h"
#include "ToolRunner.h"
#include "UInt128.h"
#include "WavWriter.h"

using twr::SampleFormat;

// Writes through WavWriter and reads back through libsndfile, so an error shared by a writer and
// reader of our own could not cancel out.
TEST(WavWriter, EachFormatReadsBackWithItsResolutionAndIntegerFormatsClip) {
  const twtest::ScratchDir scratch;
  const std::string& dir = scratch.path;
  // Includes both ends of the range and two values beyond it, 1.5 and -3, which tell clipping
  // formats from the float one.
  const float samples[] = {0.0f, 0.5f, -0.25f, 1.0f, 1.5f, -3.0f, 0.125f, -1.0f};  // 4 stereo frames
  const struct {
    SampleFormat format;
    int subtype;
    // One over 2^23 for 24 bits and one over 2^15 for 16. It is also the tolerance below, so 0
    // demands that floats come back exactly.
    double step;  // one quantization step
    bool clips;
  } cases[] = {
      {SampleFormat::Float32, SF_FORMAT_FLOAT, 0.0, false},
      {SampleFormat::Pcm24, SF_FORMAT_PCM_24, 1.0 / 8388608.0, true},
      {SampleFormat::Pcm16, SF_FORMAT_PCM_16, 1.0 / 32768.0, true},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/out.wav";
    twr::WavWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path, 48000, 2, c.format, error)) << error;
    // The count is in frames, not samples: two stereo frames use four floats, so the second call
    // starts at samples + 4. Splitting the data shows that calls append.
    ASSERT_TRUE(w.write(samples, 2, error));
    ASSERT_TRUE(w.write(samples + 4, 2, error));
    ASSERT_TRUE(w.close(error)) << error;

    // libsndfile wants the format field zero when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | c.subtype);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 4);
    float back[8];
    // Must hold before the comparison, since back is not initialised.
    ASSERT_EQ(sf_readf_float(f, back, 4), 4);
    sf_close(f);
    for (int i = 0; i < 8; ++i) {
      float want = samples[i];
      // Integer formats reach -1 but stop one step below +1. In 16 bits 1.5 becomes 32767/32768,
      // while -3 becomes -1.
      if (c.clips) want = std::clamp(want, -1.0f, 1.0f - float(c.step));
      EXPECT_NEAR(back[i], want, c.step) << sampleFormatName(c.format) << " sample " << i;
    }
  }
}

TEST(WavWriter, UnwritablePathIsAnError) {
  twr::WavWriter w;
  std::string error;
  EXPECT_FALSE(w.open("/nonexistent-dir/out.wav", 44100, 2, SampleFormat::Pcm16, error));
  EXPECT_NE(error.find("cannot write /nonexistent-dir/out.wav"), std::string::npos) << error;
  float x = 0;
  // A writer whose open failed must refuse data instead of claiming to have stored it.
  EXPECT_FALSE(w.write(&x, 1, error));
}

// Each input is hashed whole and again in pieces; both must give the published digest. The 56-byte
// text leaves no room in its 64-byte block for the padding and length, so it needs a second block.
TEST(Sha256, KnownDigests) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    twr::Sha256 whole;
    whole.update(c.input.data(), c.input.size());
    EXPECT_EQ(whole.hexDigest(), c.digest);
    twr::Sha256 pieces;  // the same bytes fed in uneven pieces
    // The steps run 1, 4, 13, 40, 24, 73 and so on, so the pieces straddle the 64-byte blocks at
    // changing places. Adding 1 keeps the step from reaching zero, and min trims the last piece.
    // For the empty input update is not called at all.
    for (size_t at = 0, step = 1; at < c.input.size(); at += step, step = step * 3 % 97 + 1)
      pieces.update(c.input.data() + at, std::min(step, c.input.size() - at));
    EXPECT_EQ(pieces.hexDigest(), c.digest);
  }
}

TEST(Options, ValuesDefaultsAndBothSpellings) {
  twr::Options o;
  std::string error;
  // The same Options object serves three parses in a row, so each parse must start again from the
  // defaults.
  ASSERT_TRUE(twr::parseOptions({"song.mid", "-o", "out.wav"}, o, error)) << error;
  EXPECT_EQ(o.sampleRate, 44100);
  EXPECT_EQ(o.blockSize, 512);
  EXPECT_EQ(o.tailSeconds, 2.0);
  EXPECT_EQ(o.format, SampleFormat::Float32);

  ASSERT_TRUE(twr::parseOptions({"--rate=48000", "--block", "64", "--param", "Cutoff A=0.25",
                                 "--param=3=1", "--program", "soft wire", "--format=16",
                                 "--tail", "0.5", "--output=x.wav", "s.mid", "--sha256"},
                                o, error))
      << error;
  EXPECT_EQ(o.sampleRate, 48000);
  EXPECT_EQ(o.blockSize, 64);
  // In "--param=3=1" the first '=' ends the option's name and the next one splits key from value.
  ASSERT_EQ(o.params.size(), 2u);
  EXPECT_EQ(o.params[0].key, "Cutoff A");
  EXPECT_EQ(o.params[0].value, 0.25f);
  // The key stays text here, even when it looks like an index.
  EXPECT_EQ(o.params[1].key, "3");
  EXPECT_EQ(o.program, "soft wire");
  EXPECT_EQ(o.format, SampleFormat::Pcm16);
  EXPECT_EQ(o.outPath, "x.wav");
  EXPECT_TRUE(o.printSha256);
  // A name holding '=' keeps all but the last one.
  ASSERT_TRUE(twr::parseOptions({"--info", "--param", "a=b=0"}, o, error));
  // Had the two parameters of the previous parse been kept, the first key would still be "Cutoff
  // A".
  EXPECT_EQ(o.params[0].key, "a=b");
}

TEST(Options, BadCommandLines) {
  const struct {
    // Most lines carry --info, which is enough to make a command line complete, so the complaint
    // can come only from the option under test.
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "nothing to do"},
      {{"--info", "--rate"}, "--rate needs a value"},
      {{"--info", "--rate", "44.1"}, "--rate 44.1"},
      {{"--info", "--block", "0"}, "--block 0"},
      {{"--info", "--block", "16385"}, "--block 16385"},
      {{"--info", "--tail", "-1"}, "--tail -1"},
      {{"--info", "--tail", "nan"}, "--tail nan"},
      {{"--info", "--format", "32"}, "--format 32"},
      {{"--info", "--param", "Bright"}, "expected NAME=VALUE"},
      {{"--info", "--param", "=0.5"}, "expected NAME=VALUE"},
      {{"--info", "--param", "Bright=loud"}, "is not a number"},
      {{"--info", "--param", "Bright=-0.01"}, "outside 0 to 1"},
      {{"--info", "--param", "Bright=inf"}, "is not a number"},
      {{"--info", "--program", ""}, "needs an index or a name"},
      {{"--info=yes"}, "takes no value"},
      {{"--colour"}, "unknown option --colour"},
      {{"a.mid", "b.mid", "-o", "x.wav"}, "more than one song"},
      {{"a.mid"}, "no output file"},
      {{"-o", "x.wav"}, "needs a song"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so nothing left by an earlier refusal can matter.
    twr::Options o;
    std::string error;
    EXPECT_FALSE(twr::parseOptions(c.args, o, error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A column is as wide as its widest cell, quotes included: the name column takes ten dashes from
// the quoted " Bright ". Two blanks separate columns, and the last one gets no trailing blanks.
TEST(TextTable, ColumnsLineUpAndBlanksInCellsStay) {
  twr::TextTable t({"index", "name"});
  t.add({"0", "\" Bright \""});
  t.add({"37", "\"Quality\""});
  EXPECT_EQ(t.render(""),
            "index  name\n"
            "-----  ----------\n"
            "0      \" Bright \"\n"
            "37     \"Quality\"\n");
}

TEST(Progress, BarText) {
  char text[64];
  twr::formatProgress(text, sizeof text, 0.5, 10);
  // Half of ten cells is five. The percentage is padded to three places, so the line keeps its
  // length from 0 to 100.
  EXPECT_STREQ(text, "[#####     ]  50%");
  // A fraction above 1 is shown as a full bar and 100%, not drawn past the bracket.
  twr::formatProgress(text, sizeof text, 2.0, 4);
  EXPECT_STREQ(text, "[####] 100%");
}

// Our writer against libsndfile with clipping on: the same bytes for the
// integer formats, and for float the same but for the PEAK chunk libsndfile
// adds (which carries a time stamp).
TEST(WavWriter, SameBytesAsLibsndfile) {
  const twtest::ScratchDir scratch;
  // Both zeros, full scale, one 16-bit step below it, values far too small for a step, the floats
  // next to 1, and values whose scaled size exceeds a 32-bit integer.
  std::vector<float> samples = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1.5f, -3.0f,
                                32767.0f / 32768.0f, -32767.0f / 32768.0f, 1e-30f, -1e-30f,
                                0.99999994f, -0.99999994f, 2e9f, -2e9f};
  // With k = 7 the first value is 7.5 steps of the 16-bit scale, an exact tie. The second is 896.5
  // steps of the 24-bit scale, also a tie, and about 3.502 of the 16-bit one, just beside a tie.
  // At 70000 the first form is past full scale, so clipping is covered too.
  for (int k = -70000; k <= 70000; k += 7) {  // ties and near-ties of both scales
    samples.push_back((float(k) + 0.5f) / 32768.0f);
    samples.push_back((float(k) * 128.0f + 0.5f) / 8388608.0f);
  }
  // A fixed seed gives the same samples on each run, so a failure can be repeated. The products
  // wrap, as unsigned arithmetic allows.
  uint32_t seed = 1;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Reaches about 1.43 either way, so some of the samples have to be clipped.
    samples.push_back(float(int32_t(seed)) / 1.5e9f);
  }
  // A stereo frame needs two samples; an odd count would lose the last one.
  if (samples.size() % 2) samples.push_back(0.25f);
  const long frames = long(samples.size() / 2);
  const struct {
    SampleFormat format;
    int subtype;
  } cases[] = {{SampleFormat::Float32, SF_FORMAT_FLOAT},
               {SampleFormat::Pcm24, SF_FORMAT_PCM_24},
               {SampleFormat::Pcm16, SF_FORMAT_PCM_16}};
  for (const auto& c : cases) {
    const std::string ours = scratch / "ours.wav", theirs = scratch / "theirs.wav";
    twr::WavWriter w;
    std::string error;
    ASSERT_TRUE(w.open(ours, 44100, 2, c.format, error)) << error;
    ASSERT_TRUE(w.write(samples.data(), frames / 2, error));
    // The second call takes what the halving left over: 30009 frames split into 15004 and 15005.
    ASSERT_TRUE(w.write(samples.data() + 2 * (frames / 2), frames - frames / 2, error));
    ASSERT_TRUE(w.close(error)) << error;

    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | c.subtype;
    SNDFILE* f = sf_open(theirs.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // Without this libsndfile does not clip when it converts floats to integers, and loud samples
    // would wrap round.
    if (c.format != SampleFormat::Float32) sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    ASSERT_EQ(sf_writef_float(f, samples.data(), frames), frames);
    sf_close(f);

    const std::string a = twtest::slurp(ours);
    std::string b = twtest::slurp(theirs);
    if (c.format == SampleFormat::Float32) {
      const size_t peak = b.find("PEAK");
      ASSERT_NE(peak, std::string::npos);
      uint32_t size = 0;
      // The length follows the four-letter tag and counts the contents alone, so the whole chunk
      // takes 8 + size bytes.
      std::memcpy(&size, b.data() + peak + 4, 4);  // little-endian host
      b.erase(peak, 8 + size);
      // The RIFF header stores the file length less its own first 8 bytes, and must be corrected
      // now that the chunk is gone.
      const uint32_t riff = uint32_t(b.size() - 8);
      std::memcpy(b.data() + 4, &riff, 4);
    }
    // Also keeps the loop below within b, which it indexes up to the length of a.
    ASSERT_EQ(a.size(), b.size()) << sampleFormatName(c.format);
    // Ends equal to the size if nothing differs; otherwise the message gives the offset instead of
    // dumping two files.
    size_t firstDiff = 0;
    while (firstDiff < a.size() && a[firstDiff] == b[firstDiff]) ++firstDiff;
    EXPECT_EQ(firstDiff, a.size()) << sampleFormatName(c.format) << ": bytes differ from offset "
                                   << firstDiff;
  }
}

#ifdef __SIZEOF_INT128__
// The tempo map's portable 128-bit arithmetic against the compiler's own.
TEST(UInt128, SumProductAndQuotientAsTheNativeType) {
  using Native = unsigned __int128;
  auto native = [](twr::UInt128 v) { return (Native(v.hi) << 64) | v.lo; };
  uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed;
  };
  for (int i = 0; i < 20000; ++i) {
    // Sweeps the width of b and d from 64 bits down to 1, so small and large operands both occur.
    const int shift = i % 64;
    // The high half has 64 random bits on every third round and 24 on the others. Full-width
    // products overflow, and both sides must then drop the same high bits.
    const twr::UInt128 a(next() >> (i % 3 == 0 ? 0 : 40), next());
    const uint64_t b = next() >> shift;
    // Setting the lowest bit rules out division by zero.
    const uint64_t d = (next() >> shift) | 1u;
    ASSERT_TRUE(native(a * b) == native(a) * b) << i;
    ASSERT_TRUE(native(a + twr::UInt128(b)) == native(a) + b) << i;
    ASSERT_TRUE(native(a / d) == native(a) / d) << i;
  }
  // The largest value: by 1 it must come back unchanged, and by 2^64 - 1 the quotient is 2^64 + 1,
  // which does not fit in the low half.
  const twr::UInt128 top(~0ull, ~0ull);
  EXPECT_TRUE(native(top / 1u) == native(top));
  EXPECT_TRUE(native(top / ~0ull) == native(top) / ~0ull);
}
#endif
