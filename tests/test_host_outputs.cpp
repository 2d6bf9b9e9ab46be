// The output files: PNG screenshots read back by libpng, the WAV file read by sox, and the
// raw picture stream handed to the recorder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "host/frontend.h"
#include "tests/host_test_support.h"
#include "tests/png_read.h"
#include "video/video.h"

static std::vector<uint32_t> test_picture(int w, int h) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p[size_t(y) * w + x] = 0xFF000000u | uint32_t(x * 3 + y) << 16 | uint32_t(y * 7) << 8 |
                                   (uint32_t(x ^ y) & 0xFF);
    return p;
}

TEST(Png, FrameBufferScreenshotDecodesToItsPixels) {
    std::string path = scratch_dir() + "/shot.png";
    std::vector<uint32_t> pic = test_picture(screen_width, screen_height);
    ASSERT_EQ(write_png(path.c_str(), pic.data(), screen_width, screen_height), 0);
    std::string file = read_file(path);
    ASSERT_EQ(file.size(), 215347u);
    // IHDR data and the IEND chunk, byte for byte.
    EXPECT_EQ(file.substr(16, 13), std::string("\0\0\x01\x40\0\0\0\xE0\x08\x02\0\0\0", 13));
    EXPECT_EQ(file.substr(file.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
    unsigned w = 0, h = 0;
    std::vector<uint8_t> rgb = decode_png(path, &w, &h);
    ASSERT_EQ(w, 320u);
    ASSERT_EQ(h, 224u);
    for (size_t i = 0; i < pic.size(); i++) {
        uint8_t r = uint8_t(pic[i] >> 16), g = uint8_t(pic[i] >> 8), b = uint8_t(pic[i]);
        ASSERT_EQ(rgb[3 * i], r) << i;
        ASSERT_EQ(rgb[3 * i + 1], g) << i;
        ASSERT_EQ(rgb[3 * i + 2], b) << i;
    }
}

TEST(Png, StoredBlocksCarryRowsOfFilterZeroAndRgb) {
    std::string path = scratch_dir() + "/flat.png";
    std::vector<uint32_t> pic(4 * 2, 0xFF102030);
    ASSERT_EQ(write_png(path.c_str(), pic.data(), 4, 2), 0);
    std::string f = read_file(path);
    // signature 8, IHDR 25, then IDAT: length, type, 78 01, one final stored block of 26 bytes
    size_t idat = 8 + 25;
    EXPECT_EQ(f.substr(idat + 4, 4), "IDAT");
    EXPECT_EQ(f.substr(idat + 8, 7), std::string("\x78\x01\x01\x1A\x00\xE5\xFF", 7));
    std::string raw = f.substr(idat + 15, 26);
    for (int y = 0; y < 2; y++) {
        EXPECT_EQ(raw[size_t(y) * 13], '\0');
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(raw.substr(size_t(y) * 13 + 1 + size_t(x) * 3, 3), "\x10\x20\x30");
    }
    unsigned w = 0, h = 0;
    EXPECT_EQ(decode_png(path, &w, &h).size(), 24u);   // libpng accepts the Adler-32 and CRCs
}

TEST(Png, UnwritablePathFails) {
    uint32_t px = 0;
    EXPECT_EQ(write_png("/nonexistent/dir/a.png", &px, 1, 1), -1);
}

// A device that takes no byte (as a full disk): the picture is not counted as written.
TEST(Png, AWriteThatFailsIsAFailure) {
    std::vector<uint32_t> px(screen_width * screen_height);
    EXPECT_EQ(write_png("/dev/full", px.data(), screen_width, screen_height), -1);
}

TEST(Crc32, CheckValueAndContinuation) {
    const uint8_t* digits = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(crc32_update(0, digits, 9), 0xCBF43926u);
    EXPECT_EQ(crc32_update(crc32_update(0, digits, 4), digits + 4, 5), 0xCBF43926u);
}

// The sox tool's view of a WAV file: "rate channels samples".
static std::string sox_info(const std::string& path) {
    program_run r = run_program({"/usr/bin/soxi", "-r", path});
    program_run c = run_program({"/usr/bin/soxi", "-c", path});
    program_run s = run_program({"/usr/bin/soxi", "-s", path});
    auto first = [](const std::string& t) { return t.substr(0, t.find('\n')); };
    return first(r.output) + " " + first(c.output) + " " + first(s.output);
}

TEST(Wav, HeaderIsRewrittenWithTheSizesAtClose) {
    frontend = {};
    frontend.headless = 1;
    std::string path = scratch_dir() + "/a.wav";
    ASSERT_EQ(wav_open(path.c_str()), 0);
    std::vector<stereo_frame> frames(939);
    for (size_t i = 0; i < frames.size(); i++)
        frames[i] = {int16_t(i * 30 - 14000), int16_t(-int(i))};
    frontend_audio(frames.data(), frames.size());
    frontend_close();
    std::string f = read_file(path);
    ASSERT_EQ(f.size(), 44u + 3756u);
    auto le32 = [&](size_t o) {
        return uint32_t(uint8_t(f[o])) | uint32_t(uint8_t(f[o + 1])) << 8 |
               uint32_t(uint8_t(f[o + 2])) << 16 | uint32_t(uint8_t(f[o + 3])) << 24;
    };
    EXPECT_EQ(le32(4), 3792u);
    EXPECT_EQ(le32(40), 3756u);
    EXPECT_EQ(le32(24), 55555u);
    EXPECT_EQ(le32(28), 222220u);
    EXPECT_EQ(f.substr(44, 4), std::string("\x50\xC9\x00\x00", 4));   // -14000 then 0
    EXPECT_EQ(sox_info(path), "55555 2 939");
}

TEST(Wav, SizesStopAtTheLargestARiffFileStates) {
    frontend = {};
    frontend.headless = 1;
    std::string path = scratch_dir() + "/long.wav";
    ASSERT_EQ(wav_open(path.c_str()), 0);
    frontend.wav_data_bytes = wav_data_max - 4;   // as after about 5.4 hours
    stereo_frame two[2] = {};
    frontend_audio(two, 2);
    EXPECT_EQ(frontend.wav_data_bytes, wav_data_max);
    frontend_close();
    std::string f = read_file(path);
    EXPECT_EQ(f.size(), 44u + 8u);   // the samples are all there
    EXPECT_EQ(f.substr(4, 4), "\xFF\xFF\xFF\xFF");
}

TEST(Wav, UnwritablePathIsAnError) {
    frontend = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(wav_open("/nonexistent/dir/a.wav"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: cannot write /nonexistent/dir/a.wav\n");
}

// Samples that cannot be written close the file at once with a line that names it and says
// why; the run is then to end (wav_failed), and the close reports the failure again as -1.
TEST(Wav, AWriteErrorClosesTheFileAndIsReported) {
    frontend = {};
    frontend.headless = 1;
    ASSERT_EQ(wav_open("/dev/full"), 0);   // the header is still in the stream's buffer
    std::vector<stereo_frame> frames(4096);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4 && !frontend.wav_failed; i++)
        frontend_audio(frames.data(), frames.size());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(frontend.wav_failed, 1);
    EXPECT_EQ(frontend.wav_file, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(frontend_close(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A stand-in recorder on the search path: it writes its arguments, one per line, and what it
// reads to files beside it, or exits at once.
class Recorder : public testing::Test {
protected:
    void SetUp() override {
        frontend = {};
        dir = scratch_dir();
        old_path = getenv("PATH");
        setenv("PATH", dir.c_str(), 1);
    }
    void TearDown() override { setenv("PATH", old_path.c_str(), 1); }
    void fake_ffmpeg(const std::string& body) {
        std::string path = dir + "/ffmpeg";
        write_file(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
    }
    std::string dir, old_path;
};

TEST_F(Recorder, GetsItsArgumentsUnchangedAndOneRawRecordPerFrame) {
    fake_ffmpeg("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/args\"\n"
                "exec /bin/cat > \"${0%/*}/stream\"");
    std::string out = dir + "/my \"clip\" it's; touch pwned.mp4";
    ASSERT_EQ(frontend_init("t", 1, 0, 1, out.c_str()), 0);
    std::vector<uint32_t> pic = test_picture(screen_width, screen_height);
    input_state in = {};
    EXPECT_TRUE(frontend_frame(nullptr, &in));   // the first frame has no picture yet
    EXPECT_TRUE(frontend_frame(pic.data(), &in));
    EXPECT_TRUE(frontend_frame(pic.data(), &in));
    frontend_close();
    EXPECT_EQ(read_file(dir + "/args"),
              "-loglevel\nerror\n-y\n-f\nrawvideo\n-pix_fmt\nbgra\n-s\n320x224\n-r\n59.185606\n"
              "-i\n-\n-vf\nscale=640:448:flags=neighbor\n-c:v\nlibx264\n-pix_fmt\nyuv420p\n"
              "-crf\n18\n" +
                  out + "\n");
    std::string stream = read_file(dir + "/stream");
    ASSERT_EQ(stream.size(), 2u * 286720u);
    // B, G, R, 0xFF per pixel, rows from the top.
    for (size_t i : {size_t(0), size_t(321), pic.size() - 1}) {
        uint32_t p = pic[i];
        EXPECT_EQ(stream.substr(i * 4, 4),
                  std::string({char(p), char(p >> 8), char(p >> 16), char(0xFF)}));
    }
    struct stat st;
    EXPECT_NE(stat((dir + "/pwned.mp4").c_str(), &st), 0);
}

// A recorder that goes away early does not take the program with it, but the recording it
// leaves is reported: by its exit status, by the signal that ended it, or by the frames it
// no longer took.
TEST_F(Recorder, EndingEarlyIsReportedAtClose) {
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"exit 0", "error: ffmpeg for --record stopped taking frames after 0 of 20 (Broken pipe); "
                   "x.mp4 is not a complete recording\n"},
        {"exit 1", "error: ffmpeg for --record exited with status 1; x.mp4 is not a complete "
                   "recording\n"},
        {"kill -9 $$", "error: ffmpeg for --record was ended by signal 9; x.mp4 is not a "
                       "complete recording\n"},
        {"exec /bin/cat >/dev/null", ""},
    };
    std::vector<uint32_t> pic(screen_width * screen_height);
    for (auto& c : cases) {
        frontend = {};
        fake_ffmpeg(c.body);
        ASSERT_EQ(frontend_init("t", 1, 0, 1, "x.mp4"), 0);
        input_state in = {};
        // The frames fill the pipe beyond its buffer, so the write that fails comes in time.
        for (int i = 0; i < 20; i++) EXPECT_TRUE(frontend_frame(pic.data(), &in));
        testing::internal::CaptureStderr();
        EXPECT_EQ(frontend_close(), c.message[0] ? -1 : 0) << c.body;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(frontend.record_pipe, nullptr);
    }
}

TEST_F(Recorder, MissingToolIsAnError) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(frontend_init("t", 1, 0, 1, "x.mp4"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot start ffmpeg for --record\n");
}
