// The offline host given careless or hostile input: broken WAV files, outputs that must not be
// lost, state files that are not what they claim, values it cannot take. Each case runs the
// built tool on the built bundle and checks the outcome: a clear error, the old file intact,
// finite output.

#include "PluginHost.h"
#include "Render.h"
#include "ToolRun.h"
#include "WavFile.h"

#include "support/FileSizeLimit.h"
#include "support/StateBlock.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace
{
using offline_host::PluginHost;
using offline_host::SampleFormat;
using offline_host::test::runTool;
using offline_host::test::ToolRun;

// Gives the tests a scratch folder and a known stereo input to feed the offline host. The input
// comes from clicks(), whose peaks sit at fixed positions, so a rendering can be checked for a
// lost tail or a shift by finding the peaks again with peakIndex(). Apart from the first test,
// which loads the bundle in its own process and renders directly, the tests write files into the
// folder, pass their paths to runTool() and then look at three things: the exit code, the printed
// text and what the files now hold.
class OfflineHostHostile : public ScratchFolderTest
{
protected:
    OfflineHostHostile() : ScratchFolderTest ("velto-hostile-host") {}

    // Builds a path in the scratch folder without creating the file, so it also serves for outputs
    // that are still to be written.
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    // Half a second of a quiet tone with two clicks, one of them 100 samples before the end.
    static juce::AudioBuffer<float> clicks (int length = 24000)
    {
        // The buffer starts with undefined contents, and the tone loop below writes each sample
        // once before the clicks overwrite two of them per channel. The length must be more than
        // 300, or the click positions fall outside the buffer.
        juce::AudioBuffer<float> buffer (2, length);
        // The tone is rounded to whole steps of 1/32768, so it can be stored as 16-bit, 24-bit or
        // float without a further change. Its peak of 0.01 is 327.68 steps and becomes 328; a
        // click of 0.5 is exactly 16384 steps.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, (float) std::round (0.01 * std::sin (0.03 * i) * 32768.0) / 32768.0f);
        // For 24000 samples the clicks are at 300 and 23900. The late one shows whether the tail
        // is kept: if the output were cut at the input's length without making up for the latency,
        // a delay of 100 samples or more would push it off the end.
        for (const int at : { 300, length - 100 })
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, at, 0.5f);
        return buffer;
    }

    // Returns nothing because ASSERT_TRUE needs a void function. A failed write ends this helper
    // and marks the test as failed, but the calling test goes on.
    void writeInput (const juce::File& target, SampleFormat format) const
    {
        juce::String error;
        ASSERT_TRUE (offline_host::writeWav (target, clicks(), 48000.0, format, error)) << error;
    }
};

// Looks at channel 0 only, from "from" up to but not including "to", and compares magnitudes, so a
// negative peak counts too. The result is an index into the whole buffer, not into the range, and
// the first of several equal peaks wins. The caller must keep "to" within the buffer.
int peakIndex (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    const auto* samples = buffer.getReadPointer (0);
    return (int) (std::max_element (samples + from, samples + to,
                                    [] (float a, float b) { return std::abs (a) < std::abs (b); })
                  - samples);
}
} // namespace

// One loaded plug-in goes through three settings, each rendered at two block sizes, and both
// clicks must come out at the sample where they went in. renderAligned() reports the latency it
// found, so the test can tell a compensated delay from no delay.
TEST_F (OfflineHostHostile, RenderKeepsTheTailAndLinesUpWithTheInput)
{
    PluginHost host;
    juce::String error;
    ASSERT_TRUE (host.load (offline_host::builtBundle(), 48000.0, 512, error)) << error;
    const auto input = clicks (4096);

    // At 48 kHz these look-ahead times are 72, 240 and about 5 samples, so the settings ask for
    // clearly different delays while the expected click positions stay the same.
    const std::pair<const char*, const char*> settings[] = { { "4x", "1.5 ms" },
                                                             { "16x", "5 ms" },
                                                             { "Off", "0.1 ms" } };

    for (const auto& [truePeak, lookahead] : settings)
    {
        SCOPED_TRACE (juce::String (truePeak) + ", " + lookahead);
        ASSERT_TRUE (host.setParameterFromText ("oversampling", truePeak, error)) << error;
        ASSERT_TRUE (host.setParameterFromText ("lookahead", lookahead, error)) << error;
        // Runs the message loop between the parameter changes and the rendering, so that whatever
        // the changes posted can be handled before the latency matters.
        PluginHost::pumpMessages (50);

        // 512 is the block size given to load() and divides the 4096 samples evenly. 37 does not:
        // it makes 110 full blocks and a last one of 26 samples, so a short final block is covered
        // as well.
        for (const int blockSize : { 512, 37 })
        {
            juce::AudioBuffer<float> output;
            int latency = 0;
            ASSERT_TRUE (
                offline_host::renderAligned (*host.getInstance(), input, 48000.0, blockSize, output, latency, error))
                << error;

            // One bound serves the three settings, so even the 0.1 ms look-ahead, about 5 samples
            // by itself, must come with more than 88 samples of latency. With a latency of 0 the
            // position checks below would prove nothing about alignment.
            EXPECT_GT (latency, 88);
            // Fatal on a mismatch, because the peak searches below read up to sample 4096.
            ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
            // The two search ranges meet at 2000, so each holds exactly one click and the louder
            // one cannot hide the other.
            EXPECT_EQ (peakIndex (output, 0, 2000), 300);
            EXPECT_EQ (peakIndex (output, 2000, 4096), 4096 - 100);
            EXPECT_NEAR (output.getSample (0, 4096 - 100), 0.5f, 0.05f); // lower where band-limited
        }
    }
}

// Runs a rendering for six pairs of input format and --bits value, then reads the output back to
// check its real format as well as the printed one.
TEST_F (OfflineHostHostile, OutputTakesTheInputsFormatUnlessAsked)
{
    struct Case
    {
        SampleFormat input;
        const char* bits; // empty: none given
        SampleFormat output;
    };

    // The first three cases give no --bits and expect the input's format back. The last three ask
    // for another format, and the request must win in both directions, from float down to 16-bit
    // and from 24-bit up to float.
    const Case cases[] = {
        { SampleFormat::pcm16, "", SampleFormat::pcm16 },     { SampleFormat::pcm24, "", SampleFormat::pcm24 },
        { SampleFormat::float32, "", SampleFormat::float32 }, { SampleFormat::float32, "16", SampleFormat::pcm16 },
        { SampleFormat::pcm16, "24", SampleFormat::pcm24 },   { SampleFormat::pcm24, "32f", SampleFormat::float32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (offline_host::describe (c.input) + " --bits " + c.bits);
        writeInput (file ("in.wav"), c.input);

        juce::StringArray args { "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() };
        // Without a value the option is left out altogether; an empty argument after --bits would
        // test something else.
        if (juce::String (c.bits).isNotEmpty())
            args.addArray (juce::StringArray { "--bits", c.bits });
        args.addArray (juce::StringArray { "--preset", "CD 16-bit Master" });

        const auto run = runTool (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        // The settings used are printed before the rendering's own report.
        EXPECT_LT (run.output.indexOf ("Dither: 16-bit"), run.output.indexOf ("output peak:")) << run.output;
        EXPECT_TRUE (run.output.contains ("output: " + offline_host::describe (c.output))) << run.output;

        offline_host::WavContents out;
        juce::String error;
        ASSERT_TRUE (offline_host::readWav (file ("out.wav"), out, error)) << error;
        EXPECT_EQ (out.format, c.output);
        // Must stop the test on a wrong length, since the search in the next line reads up to
        // sample 24000. That search starts at 20000, which leaves out the click at 300.
        ASSERT_EQ (out.samples.getNumSamples(), 24000);
        EXPECT_EQ (peakIndex (out.samples, 20000, 24000), 24000 - 100);
    }
}

// A table of commands, each run in a freshly made folder. A case may damage the input or the state
// file first, then names the exit code and a piece of text that must be printed. The loop after
// the table checks what holds for all of them: the input is unchanged, and after a failure the old
// output and old state are too.
TEST_F (OfflineHostHostile, CarelessAndHostileCommandsFailClearlyAndLoseNothing)
{
    const auto in = file ("in.wav"), out = file ("out.wav"), state = file ("saved.state");

    // Puts 19000 zero bytes after whatever the header callback writes. The amount is fixed, so a
    // header that declares another size makes a file that contradicts itself.
    const auto wavWithHeader = [this] (const char* name, std::function<void (juce::MemoryOutputStream&)> header) {
        juce::MemoryOutputStream bytes;
        header (bytes);
        bytes.writeRepeatedByte (0, 19000);
        file (name).replaceWithData (bytes.getData(), bytes.getDataSize());
    };

    // Writes a format chunk of 24 bytes: name, length 16, then the fields in little-endian order.
    // For two channels of 16 bits the byte rate is 192000 and the frame size 4 bytes.
    const auto formatChunk = [] (juce::MemoryOutputStream& s, int tag, int channels, int bits) {
        s.write ("fmt ", 4);
        s.writeInt (16);
        s.writeShort ((short) tag);
        // The cast keeps the low 16 bits, so 65535 is stored as ff ff and reads back as 65535 when
        // taken as unsigned.
        s.writeShort ((short) channels);
        s.writeInt (48000);
        s.writeInt (48000 * bits / 8 * channels);
        s.writeShort ((short) (bits / 8 * channels));
        s.writeShort ((short) bits);
    };

    // A header up to the data chunk's size: RIFF or RF64, 16-bit PCM, anything between.
    const auto header = [&] (juce::MemoryOutputStream& s, const char* riff, int channels,
                             std::function<void (juce::MemoryOutputStream&)> between, juce::uint32 dataBytes) {
        s.write (riff, 4);
        // The size of the outer chunk stays 0 in each of these headers, so the cases that expect
        // exit code 0 also need a reader that accepts this.
        s.writeInt (0);
        s.write ("WAVE", 4);
        formatChunk (s, 1, channels, 16);
        // An empty std::function means nothing goes between the chunks; calling it without this
        // test would throw.
        if (between)
            between (s);
        s.write ("data", 4);
        // The cast to int does not change the four bytes written: 0xfffffff0 declares almost 4 GB
        // although 19000 bytes follow.
        s.writeInt ((int) dataBytes);
    };

    const auto riffHeader = [&] (juce::MemoryOutputStream& s, int channels, juce::uint32 dataBytes) {
        header (s, "RIFF", channels, {}, dataBytes);
    };

    // A state file as "state save" writes it, around an IComponent part of the given text.
    const auto stateFile = [this] (const char* name, const juce::String& componentText) {
        // The text goes in as given and is not encoded here. JUCE writes a memory block as text
        // with its byte count, a dot and then the data, so "2147483647.AAAA" claims a huge size
        // with almost nothing behind it.
        juce::XmlElement host ("VST3PluginState");
        host.createNewChildElement ("IComponent")->addTextElement (componentText);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (host, block);
        file (name).replaceWithData (block.getData(), block.getSize());
    };

    // An empty "prepare" leaves the standard files as the loop made them. "message" needs to be
    // only a part of the output. In this table exit code 2 goes with refused values of the tool's
    // own options, such as --seconds or --bits, while refused plug-in parameters and file errors
    // give 1.
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        juce::StringArray args;
        int exitCode;
        juce::String message;
        rlim_t fileSizeLimit = 0; // 0: none
    };

    // The paths are taken once, before the loop. They stay valid because the folder is deleted and
    // made again under the same name for each case.
    const juce::String inPath = in.getFullPathName(), outPath = out.getFullPathName(),
                       statePath = state.getFullPathName();
    const auto fifo = file ("fifo.state");

    const Case cases[] = {
        { "output is the input", {}, { "render", inPath, inPath }, 1, "is the input" },
        { "output is a link to the input",
          [&] {
              // The loop has already put "old output" at this path, and the link is made without
              // overwriting, so the file has to go first.
              out.deleteFile();
              in.createSymbolicLink (out, false);
          },
          { "render", inPath, outPath },
          1,
          "is the input" },
        { "65,535 channels",
          [&] { wavWithHeader ("in.wav", [&] (auto& s) { riffHeader (s, 65535, 19000); }); },
          { "render", inPath, outPath },
          1,
          "has 65535 channels" },
        { "data of 4 GB in 19 KB",
          [&] { wavWithHeader ("in.wav", [&] (auto& s) { riffHeader (s, 2, 0xfffffff0u); }); },
          { "render", inPath, outPath },
          0,
          "warning: " },
        { "RF64 without its size table",
          [&] { wavWithHeader ("in.wav", [&] (auto& s) { header (s, "RF64", 2, {}, 0xffffffffu); }); },
          { "render", inPath, outPath },
          1,
          "without the ds64 chunk" },
        { "a second format chunk",
          [&] {
              // The second chunk says mono 32-bit float where the first says stereo 16-bit PCM.
              // Both make 4 bytes per frame, so the 19000 bytes divide evenly either way and the
              // size gives no hint which chunk is right.
              wavWithHeader ("in.wav", [&] (auto& s) {
                  header (
                      s, "RIFF", 2, [&] (auto& t) { formatChunk (t, 3, 1, 32); }, 19000);
              });
          },
          { "render", inPath, outPath },
          1,
          "has more than one format chunk" },
        { "an odd-sized list without its pad byte",
          [&] {
              // RIFF pads a chunk of odd length to an even one, but here "data" follows the five
              // bytes directly. A reader that skips six bytes lands one byte inside the next
              // chunk's name. The expected 4750 frames are the 19000 bytes at 4 bytes per frame,
              // so nothing may be lost.
              wavWithHeader ("in.wav", [&] (auto& s) {
                  header (
                      s, "RIFF", 2,
                      [] (auto& t) {
                          t.write ("LIST", 4);
                          t.writeInt (5);
                          t.write ("INFOx", 5);
                      },
                      19000);
              });
          },
          { "render", inPath, outPath },
          0,
          "16-bit PCM, 2 ch, 48000 Hz, 4750 frames" },
        { "not a number",
          {},
          { "render", inPath, outPath, "--set", "ceiling=nan" },
          1,
          "\"Ceiling\" cannot be \"nan\"" },
        { "just below the release's range",
          {},
          { "render", inPath, outPath, "--set", "release=0.5" },
          1,
          "\"Release\" cannot be \"0.5\": it takes a number from 1.00 ms to" },
        { "just above the ceiling's range",
          {},
          { "render", inPath, outPath, "--set", "ceiling=0.03" },
          1,
          "from -30.0 dB to 0.0 dB" },
        { "just above the link's range",
          {},
          { "render", inPath, outPath, "--set", "link=100.1" },
          1,
          "from 0% to 100%" },
        { "the ends of the ranges",
          {},
          { "render", inPath, outPath, "--set", "release=1", "--set", "ceiling=0", "--set", "link=100 %", "--set",
            "lookahead=0.0001 s" },
          0,
          "Release: Auto" },
        { "editor seconds not a number",
          {},
          { "editor", file ("out.png").getFullPathName(), "--seconds", "nan" },
          2,
          "--seconds takes a number of seconds more than 0 and at most 600, not \"nan\"" },
        { "editor seconds past the range",
          {},
          { "editor", file ("out.png").getFullPathName(), "--seconds", "inf" },
          2,
          "--seconds takes a number" },
        { "editor scale not a number",
          {},
          { "editor", file ("out.png").getFullPathName(), "--scale", "nan" },
          2,
          "--scale takes a number from 0.25 to 4, not \"nan\"" },
        { "editor scale with a unit",
          {},
          { "editor", file ("out.png").getFullPathName(), "--scale", "2x" },
          2,
          "--scale takes" },
        { "a choice it does not have",
          {},
          { "render", inPath, outPath, "--set", "True Peak=8X" },
          1,
          "one of Off, 2x, 4x, 8x, 16x" },
        { "a style in the wrong case",
          {},
          { "render", inPath, outPath, "--set", "style=loud" },
          1,
          "one of Transparent, Punchy, Loud, Safe" },
        { "out of range", {}, { "render", inPath, outPath, "--set", "gain=99" }, 1, "from -12.0 dB to +30.0 dB" },
        { "a unit it does not take", {}, { "render", inPath, outPath, "--set", "gain=6 ms" }, 1, "cannot be \"6 ms\"" },
        { "a block size in exponent form",
          {},
          { "render", inPath, outPath, "--block", "1e9" },
          2,
          "--block takes a whole number" },
        { "bits it cannot write", {}, { "render", inPath, outPath, "--bits", "20" }, 2, "--bits takes 16, 24 or 32f" },
        { "a write that fails", {}, { "render", inPath, outPath }, 1, "cannot write " + outPath, 40000 },
        { "state save that fails", {}, { "state", "save", statePath }, 1, "cannot write " + statePath, 100 },
        { "state load of a FIFO",
          [&] { ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600); },
          { "state", "load", fifo.getFullPathName() },
          1,
          "cannot read" },
        { "state load of /dev/zero", {}, { "state", "load", "/dev/zero" }, 1, "cannot read" },
        { "state part declaring 2147483647 bytes",
          [&] { stateFile ("saved.state", "2147483647.AAAA"); },
          { "state", "load", statePath },
          1,
          "declares more bytes than it holds" },
        { "state nested 30,000 deep",
          [&] {
              // The 210,000 characters are joined as plain text, so the test itself does not have
              // to build or destroy an XML tree 30,000 levels deep.
              const auto deep =
                  juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000);
              juce::MemoryOutputStream s;
              s.writeInt (0x21324356);
              s.writeInt ((int) deep.length() + 21 + 22);
              s << "<VST3PluginState>" << deep << "</VST3PluginState>";
              state.replaceWithData (s.getData(), s.getDataSize());
          },
          { "state", "load", statePath },
          1,
          "is not a state written by" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removes what the previous case left, such as the link, the FIFO or a finished rendering,
        // so the cases do not depend on their order.
        folder.deleteRecursively();
        folder.createDirectory();
        writeInput (in, SampleFormat::pcm16);
        // Old contents that a failing command must leave alone. They are written before "prepare"
        // runs, which may then replace them with its own.
        ASSERT_TRUE (out.replaceWithText ("old output"));
        ASSERT_TRUE (state.replaceWithText ("old state"));
        if (c.prepare)
            c.prepare();

        // Taken after "prepare", so that a file the case damaged on purpose counts as the
        // original. For the linked output this reads the input through the link.
        const auto inBefore = in.loadFileAsString();
        const auto outBefore = out.loadFileAsString();
        const auto stateBefore = state.loadFileAsString();

        ToolRun run;
        // The limit comes after the files are written, because the 16-bit stereo input alone needs
        // 96,000 bytes. The output would be as large, so the limit of 40,000 stops it in the
        // middle of the writing and not at the start.
        if (c.fileSizeLimit != 0)
        {
            velto::test::FileSizeLimit limit (c.fileSizeLimit); // the tool inherits it
            run = runTool (c.args);
        }
        else
        {
            run = runTool (c.args);
        }

        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_LT (run.seconds, 30.0);
        EXPECT_EQ (in.loadFileAsString(), inBefore);

        // Each case that expects success is a rendering to out.wav, and the other branch relies on
        // that: a new case with exit code 0 and no such output would find "old output" there and
        // fail to read it as a WAV.
        if (c.exitCode != 0)
        {
            EXPECT_EQ (out.loadFileAsString(), outBefore);
            EXPECT_EQ (state.loadFileAsString(), stateBefore);
        }
        else
        {
            offline_host::WavContents rendered;
            juce::String error;
            EXPECT_TRUE (offline_host::readWav (out, rendered, error)) << error;
            // Checks each sample by itself, and the first NaN or infinity ends the whole test, not
            // just this case.
            for (int ch = 0; ch < rendered.samples.getNumChannels(); ++ch)
                for (int i = 0; i < rendered.samples.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (rendered.samples.getSample (ch, i)));
        }

        // Nothing is left beside the files.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            EXPECT_FALSE (f.getFileName().contains ("temp")) << f.getFileName();
    }
}

// Here the outer state file is well formed and the trouble is in the plug-in's own part, so the
// input gets past the host's reading of the file and has to be dealt with further in.
TEST_F (OfflineHostHostile, HostilePluginStatesThroughTheBundle)
{
    // A state file as "state save" writes it, whose plug-in part is any text in JUCE's block.
    const auto stateFile = [this] (const juce::String& pluginText) {
        const auto block = velto::test::hostedStateBlock (pluginText);
        file ("plugin.state").replaceWithData (block.getData(), block.getSize());
        return file ("plugin.state").getFullPathName();
    };

    // A valid gain of 12 sits below 30,000 levels of elements, the whole being about 750,000
    // characters.
    const auto deep = juce::String::repeatedString ("<AB_COMPARE>", 30000) + R"(<PARAM id="gain" value="12"/>)"
        + juce::String::repeatedString ("</AB_COMPARE>", 30000);

    // "lines" are texts that must each end a line of the output. In the first case a ceiling of -3
    // is followed by a second one that is not a number, and -3.0 dB must remain. In the second an
    // infinite gain must end as 0.0 dB, and a noise shaping of 0.41 as Off.
    struct Case
    {
        juce::String pluginText;
        int exitCode;
        juce::StringArray lines;
    };

    // The plug-in refuses a state nested too deep without a word through VST3: the host says so.
    const Case cases[] = {
        { R"(<VELTO_STATE><PARAM id="ceiling" value="-3"/><PARAM id="ceiling" value="nan"/></VELTO_STATE>)",
          0,
          { "Ceiling: -3.0 dB", "Gain: 0.0 dB" } },
        { R"(<VELTO_STATE><PARAM id="gain" value="inf"/><PARAM id="noiseShaping" value="0.41"/></VELTO_STATE>)",
          0,
          { "Gain: 0.0 dB", "Noise Shaping: Off" } },
        { "<VELTO_STATE>" + deep + "</VELTO_STATE>", 1, { "its plug-in part is nested deeper than 64 levels" } },
    };

    for (const auto& c : cases)
    {
        // Cut to 80 characters, as the nested state would otherwise fill the log.
        SCOPED_TRACE (c.pluginText.substring (0, 80));
        const auto run = runTool ({ "state", "load", stateFile (c.pluginText) });
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_LT (run.seconds, 30.0);

        for (const auto& line : c.lines)
            EXPECT_TRUE (run.output.contains (line + "\n")) << run.output;
    }
}

TEST_F (OfflineHostHostile, WriteProtectedOutputIsNotReplaced)
{
    // Root may write to a file whatever its permission bits say, so the check would mean nothing
    // there and is reported as skipped.
    if (! velto::test::permissionsApply())
        GTEST_SKIP() << "write protection does not stop root";

    writeInput (file ("in.wav"), SampleFormat::pcm16);
    ASSERT_TRUE (file ("out.wav").replaceWithText ("protected"));
    // Only the file is made read-only; its folder stays writable. A new file could therefore still
    // be renamed over it, as a rename depends on the folder's permissions, so the tool has to
    // respect the mode of the file itself.
    ASSERT_EQ (::chmod (file ("out.wav").getFullPathName().toRawUTF8(), 0444), 0);

    const auto run = runTool ({ "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("write-protected")) << run.output;
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "protected");
}

TEST_F (OfflineHostHostile, InfoReportsTheLatencyPreparedAtAStatedRate)
{
    // Takes the text between "latency: " and the next space as a number. If the label is missing
    // the text is empty and the result is 0, which the comparisons at the end do not accept.
    const auto latencyIn = [] (const juce::String& output) {
        return output.fromFirstOccurrenceOf ("latency: ", false, false)
            .upToFirstOccurrenceOf (" ", false, false)
            .getIntValue();
    };

    // Without --rate the tool must use 48000 Hz, which is also the rate of the file that
    // writeInput() makes, so the two latencies can be compared.
    const auto at48 = runTool ({ "info" });
    ASSERT_EQ (at48.exitCode, 0) << at48.output;
    EXPECT_TRUE (at48.output.contains ("prepared at: 48000 Hz")) << at48.output;

    const auto at96 = runTool ({ "info", "--rate", "96000" });
    ASSERT_EQ (at96.exitCode, 0) << at96.output;
    EXPECT_TRUE (at96.output.contains ("prepared at: 96000 Hz")) << at96.output;

    // The same latency a render at that rate compensates.
    writeInput (file ("in.wav"), SampleFormat::pcm16);
    const auto render = runTool ({ "render", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (render.exitCode, 0) << render.output;

    EXPECT_GT (latencyIn (at48.output), 0);
    EXPECT_EQ (latencyIn (at48.output), latencyIn (render.output));
    // The latency counts samples, while the look-ahead is a time: 1.5 ms is 72 samples at 48 kHz
    // and 144 at 96 kHz.
    EXPECT_GT (latencyIn (at96.output), latencyIn (at48.output));

    // The largest 32-bit signed integer is still a whole number, so it has to be refused for its
    // size, with the exit code of a bad option.
    EXPECT_EQ (runTool ({ "info", "--rate", "2147483647" }).exitCode, 2);
}
