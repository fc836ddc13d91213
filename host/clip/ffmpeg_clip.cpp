// Clips through Debian's FFmpeg libraries. The file is written through our own I/O callbacks on
// a temporary beside the destination (FFmpeg's own file opening would read "a:b.mkv" as a
// protocol and could not tell a full disk from any other failure), then synced and renamed into
// place, so a clip is either whole or not there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/base/errors.h"
#include "host/clip/clip_sink.h"
#include "host/clip/clip_timing.h"
#include "host/clip/h264_repeat.h"
#include "host/clip/vp9_repeat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace host {
namespace {

struct CodecOption {
    const char* name;
    const char* value;
};

// What each extension makes. The lossless clip is H.264 in its lossless RGB form (quantizer 0):
// it keeps every one of the 256 colours exactly, and it predicts a scrolling maze from the frame
// before, which makes it some ten times faster and smaller than an intra-only codec (FFV1 runs
// at about 300 frames a second on the game's brick walls).
//
// Both H.264 clips search motion with x264's uneven multi-hexagon rather than the presets'
// diamond: the camera jumps further in a retrace than a diamond's steps find, and a block it
// misses is coded afresh. It makes the lossless clip a third of the size and both a little
// faster, since fewer bits are written. Matroska's CRC of every cluster is left out: a clip is
// synced and renamed into place whole, and the checksum cost more than the muxer's own work.
//
// The .mp4 is coded so that a picture shown again can be written by hand (h264_repeat.h): CAVLC,
// no B pictures, no weighted prediction, and the input's rate taken as constant, so x264 holds
// no frame back. Half the frames then cost nothing, which more than pays for CAVLC's extra bits;
// a repeat cannot refine the picture before as x264's second pass over it did, so the quality is
// CRF 10 rather than 12, which keeps the PSNR the clip had (41.8 dB against the lossless clip at
// --video-scale 2).
//
// The .webm's VP9 encoder holds no frame back (lag-in-frames 0; in real-time mode it looked at
// none of them ahead anyway, the clip was the same), so that its repeated pictures can be written
// by hand too.
struct ContainerChoice {
    std::string_view extension;
    const char* muxer;
    std::vector<CodecOption> muxer_options;
    const char* video_codec;
    AVPixelFormat pixel_format;
    std::vector<CodecOption> video_options;
    const char* audio_codec;
    std::int64_t audio_bit_rate;  // 0: lossless
};

const std::vector<ContainerChoice>& container_choices() {
    static const std::vector<ContainerChoice> choices = {
        {".mkv",
         "matroska",
         {{"write_crc32", "0"}},
         "libx264rgb",
         AV_PIX_FMT_BGR0,
         {{"preset", "ultrafast"}, {"tune", "zerolatency"}, {"qp", "0"}, {"x264-params", "me=umh"}},
         "flac",
         0},
        {".mp4",
         "mp4",
         {},
         "libx264",
         AV_PIX_FMT_YUV420P,
         {{"preset", "superfast"},
          {"crf", "10"},
          {"x264-params", "me=umh:cabac=0:bframes=0:weightp=0:force-cfr=1"}},
         "aac",
         128'000},
        {".webm",
         "webm",
         {{"write_crc32", "0"}},
         "libvpx-vp9",
         AV_PIX_FMT_YUV420P,
         {{"deadline", "realtime"},
          {"cpu-used", "8"},
          {"crf", "20"},
          {"row-mt", "0"},
          {"lag-in-frames", "0"}},
         "libopus",
         96'000},
    };
    return choices;
}

const ContainerChoice& choice_for(const std::string& path) {
    for (const ContainerChoice& choice : container_choices()) {
        if (path.size() > choice.extension.size() && path.ends_with(choice.extension)) {
            return choice;
        }
    }
    throw UsageError("--video: the file must end in .mkv, .mp4 or .webm, got " +
                     quoted_input(path));
}

std::string av_reason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The temporary of a clip being written: "clip.mkv.recording-XXXXXX", beside it on the same file
// system, so the rename that puts it in place is atomic.
std::string temporary_template(const std::string& path) {
    return path + ".recording-XXXXXX";
}

// BT.601 at studio range, the matrix the clip's colour tags name, in 8-bit fixed point: Y from
// each pixel, U and V from the average of each 2 x 2 block. Written out rather than left to
// swscale, whose general path took a fifth of an .mp4's time for these small pictures.
void rgb_to_yuv420(const std::uint32_t* pixels, int width, int height, AVFrame* picture) {
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
        std::uint8_t* luma =
            picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0];
        for (int x = 0; x < width; ++x) {
            const int r = (row[x] >> 16) & 0xFF, g = (row[x] >> 8) & 0xFF, b = row[x] & 0xFF;
            luma[x] = static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        }
    }
    for (int y = 0; y < height / 2; ++y) {
        const std::uint32_t* top = pixels + static_cast<std::size_t>(2 * y) * width;
        const std::uint32_t* bottom = top + width;
        std::uint8_t* u = picture->data[1] + static_cast<std::ptrdiff_t>(y) * picture->linesize[1];
        std::uint8_t* v = picture->data[2] + static_cast<std::ptrdiff_t>(y) * picture->linesize[2];
        for (int x = 0; x < width / 2; ++x) {
            int r = 0, g = 0, b = 0;
            for (const std::uint32_t p :
                 {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]}) {
                r += (p >> 16) & 0xFF;
                g += (p >> 8) & 0xFF;
                b += p & 0xFF;
            }
            // Sums of four: the shifts take the average along.
            u[x] = static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
            v[x] = static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
        }
    }
}

// MRVOSK_CLIP_REPEATS=encode hands every frame to the encoder, a picture shown again too; a
// test makes a clip both ways and requires the same pictures.
bool repeats_by_hand() {
    const char* how = std::getenv("MRVOSK_CLIP_REPEATS");
    if (how == nullptr || std::string_view(how) == "skip") return true;
    if (std::string_view(how) != "encode") {
        throw UsageError("MRVOSK_CLIP_REPEATS: expected 'skip' or 'encode', got " +
                         quoted_input(how));
    }
    return false;
}

std::unique_ptr<PictureRepeater> repeater_for(std::string_view codec) {
    if (codec.starts_with("libx264")) return std::make_unique<H264Repeater>();
    if (codec == "libvpx-vp9") return std::make_unique<Vp9Repeater>();
    return nullptr;
}

class FfmpegClip final : public ClipSink {
  public:
    FfmpegClip(const ClipRequest& request, const ContainerChoice& choice, bool repeats_by_hand);
    ~FfmpegClip() override;
    FfmpegClip(const FfmpegClip&) = delete;
    FfmpegClip& operator=(const FfmpegClip&) = delete;

    void add_frame(const platform::Frame& frame) override;
    void add_samples(std::span<const std::int16_t> samples) override;
    void finish() override;

  private:
    static int write_packet(void* opaque, std::uint8_t* bytes, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    void create_temporary();
    void open_container(const ContainerChoice& choice);
    void open_video(const ContainerChoice& choice);
    void open_audio(const ContainerChoice& choice);
    AVCodecContext* open_encoder(const AVCodec* codec, AVStream*& stream,
                                 const std::vector<CodecOption>& options);
    void fill_picture(const platform::Frame& frame, bool unchanged);
    // Writes the picture before once more without the encoder, if it can.
    bool repeat_picture();
    void encode_samples(std::size_t count);
    void fill_audio_frame(const std::int16_t* samples, std::size_t count);
    // Sends a frame (null: the end) and writes every packet the encoder gives back.
    void encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame);
    void check(int result, const char* doing);
    [[noreturn]] void fail(const std::string& reason);
    void release();

    std::string path_;
    std::string temporary_;
    int scale_;
    int fd_ = -1;
    int io_error_ = 0;  // errno of the first failed write or seek
    std::optional<std::string> failure_;
    bool finished_ = false;

    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* video_stream_ = nullptr;
    AVStream* audio_stream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVFrame* sound_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* convert_ = nullptr;
    std::vector<std::uint32_t> enlarged_;
    decltype(platform::Frame::pixels) previous_{};
    std::unique_ptr<PictureRepeater> repeater_;
    std::int64_t last_video_pts_ = -1;  // of the latest picture written

    std::int64_t frames_ = 0;
    std::int64_t samples_sent_ = 0;
    std::int64_t audio_time_offset_ = 0;
    std::size_t audio_frame_size_ = 0;
    std::vector<std::int16_t> pending_samples_;
};

FfmpegClip::FfmpegClip(const ClipRequest& request, const ContainerChoice& choice,
                       bool repeats_by_hand)
    : path_(request.path), scale_(request.scale) {
    if (repeats_by_hand) repeater_ = repeater_for(choice.video_codec);
    create_temporary();
    try {
        open_container(choice);
        open_video(choice);
        open_audio(choice);
        check(avformat_write_header(format_, nullptr), "cannot start the file");
    } catch (...) {
        release();
        throw;
    }
}

FfmpegClip::~FfmpegClip() {
    release();
}

void FfmpegClip::create_temporary() {
    std::string name = temporary_template(path_);
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0)
        throw RunError("cannot write " + quoted_input(path_) + ": " + system_reason(errno));
    temporary_ = std::move(name);
    // mkstemp makes it private; a clip is as readable as any file the user saves.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

int FfmpegClip::write_packet(void* opaque, std::uint8_t* bytes, int size) {
    auto& clip = *static_cast<FfmpegClip*>(opaque);
    for (int done = 0; done < size;) {
        const ssize_t wrote =
            ::write(clip.fd_, bytes + done, static_cast<std::size_t>(size - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (clip.io_error_ == 0) clip.io_error_ = wrote < 0 ? errno : ENOSPC;
            return AVERROR(clip.io_error_);
        }
        done += static_cast<int>(wrote);
    }
    return size;
}

std::int64_t FfmpegClip::seek(void* opaque, std::int64_t offset, int whence) {
    auto& clip = *static_cast<FfmpegClip*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(clip.fd_, &info) == 0 ? info.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(clip.fd_, offset, whence & ~AVSEEK_FORCE);
    if (at < 0) {
        if (clip.io_error_ == 0) clip.io_error_ = errno;
        return AVERROR(clip.io_error_);
    }
    return at;
}

void FfmpegClip::open_container(const ContainerChoice& choice) {
    check(avformat_alloc_output_context2(&format_, nullptr, choice.muxer, nullptr),
          "cannot make the container");
    for (const CodecOption& option : choice.muxer_options) {
        check(av_opt_set(format_->priv_data, option.name, option.value, 0),
              "cannot set the container's options");
    }
    constexpr int kBufferBytes = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (buffer == nullptr) fail("out of memory");
    io_ = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, &write_packet, &seek);
    if (io_ == nullptr) {
        av_free(buffer);
        fail("out of memory");
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    packet_ = av_packet_alloc();
    if (packet_ == nullptr) fail("out of memory");
}

AVCodecContext* FfmpegClip::open_encoder(const AVCodec* codec, AVStream*& stream,
                                         const std::vector<CodecOption>& options) {
    stream = avformat_new_stream(format_, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (stream == nullptr || context == nullptr) fail("out of memory");
    for (const CodecOption& option : options) {
        check(av_opt_set(context->priv_data, option.name, option.value, 0),
              "cannot set the encoder's options");
    }
    return context;
}

void FfmpegClip::open_video(const ContainerChoice& choice) {
    const AVCodec* codec = avcodec_find_encoder_by_name(choice.video_codec);
    if (codec == nullptr)
        fail(std::string("this FFmpeg has no ") + choice.video_codec + " encoder");
    video_ = open_encoder(codec, video_stream_, choice.video_options);
    video_->width = platform::Frame::kWidth * scale_;
    video_->height = platform::Frame::kHeight * scale_;
    video_->time_base =
        AVRational{clip_timing::kFrameRateDenominator, clip_timing::kFrameRateNumerator};
    video_->framerate =
        AVRational{clip_timing::kFrameRateNumerator, clip_timing::kFrameRateDenominator};
    video_->sample_aspect_ratio =
        AVRational{clip_timing::kPixelAspectWidth, clip_timing::kPixelAspectHeight};
    video_->pix_fmt = choice.pixel_format;
    // Constant quality: no bit rate to hold to (libvpx otherwise caps the quality at 200 kb/s).
    video_->bit_rate = 0;
    // One thread: a headless run is measured on one core, and the window gives the clip a
    // thread of its own.
    video_->thread_count = 1;
    if (choice.pixel_format == AV_PIX_FMT_YUV420P) {
        video_->colorspace = AVCOL_SPC_SMPTE170M;  // rgb_to_yuv420's matrix
        video_->color_range = AVCOL_RANGE_MPEG;
        video_->color_primaries = AVCOL_PRI_BT709;
        video_->color_trc = AVCOL_TRC_IEC61966_2_1;
    } else {
        video_->colorspace = AVCOL_SPC_RGB;
    }
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(video_, codec, nullptr), "cannot start the video encoder");
    check(avcodec_parameters_from_context(video_stream_->codecpar, video_),
          "cannot describe the video");
    if (repeater_ && video_->extradata != nullptr)
        repeater_->saw({video_->extradata, static_cast<std::size_t>(video_->extradata_size)});
    video_stream_->time_base = video_->time_base;
    video_stream_->avg_frame_rate = video_->framerate;
    video_stream_->r_frame_rate = video_->framerate;
    video_stream_->sample_aspect_ratio = video_->sample_aspect_ratio;

    picture_ = av_frame_alloc();
    if (picture_ == nullptr) fail("out of memory");
    picture_->format = video_->pix_fmt;
    picture_->width = video_->width;
    picture_->height = video_->height;
    check(av_frame_get_buffer(picture_, 0), "out of memory");
    if (scale_ > 1) enlarged_.resize(static_cast<std::size_t>(video_->width) * video_->height);
    if (choice.pixel_format != AV_PIX_FMT_0RGB32 && choice.pixel_format != AV_PIX_FMT_YUV420P) {
        convert_ = sws_getContext(video_->width, video_->height, AV_PIX_FMT_0RGB32, video_->width,
                                  video_->height, choice.pixel_format, SWS_POINT, nullptr, nullptr,
                                  nullptr);
        if (convert_ == nullptr)
            fail("cannot convert the picture to " + std::string(choice.video_codec));
    }
}

void FfmpegClip::open_audio(const ContainerChoice& choice) {
    const AVCodec* codec = avcodec_find_encoder_by_name(choice.audio_codec);
    if (codec == nullptr)
        fail(std::string("this FFmpeg has no ") + choice.audio_codec + " encoder");
    audio_ = open_encoder(codec, audio_stream_, {});
    // The first of the encoder's sample formats that 16-bit samples go into without loss.
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    for (const AVSampleFormat* f = codec->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE;
         ++f) {
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P || *f == AV_SAMPLE_FMT_FLT ||
            *f == AV_SAMPLE_FMT_FLTP) {
            format = *f;
            break;
        }
    }
    if (format == AV_SAMPLE_FMT_NONE)
        fail(std::string(choice.audio_codec) + " takes no 16-bit sound");
    audio_->sample_fmt = format;
    audio_->sample_rate = clip_timing::kSampleRate;
    av_channel_layout_default(&audio_->ch_layout, 1);
    audio_->time_base = AVRational{1, clip_timing::kSampleRate};
    if (choice.audio_bit_rate > 0) audio_->bit_rate = choice.audio_bit_rate;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(audio_, codec, nullptr), "cannot start the sound encoder");
    check(avcodec_parameters_from_context(audio_stream_->codecpar, audio_),
          "cannot describe the sound");
    audio_stream_->time_base = audio_->time_base;
    // An encoder that needs samples before the first (Opus's pre-skip, AAC's priming) gives its
    // first packet a time before zero. MP4 says so in an edit list; Matroska keeps it as the
    // track's codec delay, which a player takes off again, so there the packets start at zero
    // (otherwise the muxer would shift the picture later by the delay to keep every time
    // positive).
    if (std::string_view(choice.muxer) != "mp4") audio_time_offset_ = audio_->initial_padding;
    constexpr std::size_t kVariableFrameSamples = 4096;
    audio_frame_size_ =
        (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || audio_->frame_size <= 0
            ? kVariableFrameSamples
            : static_cast<std::size_t>(audio_->frame_size);
    sound_ = av_frame_alloc();
    if (sound_ == nullptr) fail("out of memory");
    sound_->format = audio_->sample_fmt;
    sound_->sample_rate = audio_->sample_rate;
    sound_->nb_samples = static_cast<int>(audio_frame_size_);
    check(av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout), "out of memory");
    check(av_frame_get_buffer(sound_, 0), "out of memory");
}

void FfmpegClip::fill_picture(const platform::Frame& frame, bool unchanged) {
    // make_writable keeps the picture (copying it when the encoder still holds it): one that has
    // not changed is not converted again.
    check(av_frame_make_writable(picture_), "out of memory");
    if (unchanged) return;
    previous_ = frame.pixels;
    const std::uint32_t* source = frame.pixels.data();
    const int width = video_->width;
    if (scale_ > 1) {
        // Whole pixels: each one becomes a scale x scale block, so a lossy encoder's 2 x 2
        // chroma blocks never mix two of the game's pixels.
        for (int y = 0; y < video_->height; ++y) {
            const std::uint32_t* row = frame.row(y / scale_);
            std::uint32_t* out = &enlarged_[static_cast<std::size_t>(y) * width];
            for (int x = 0; x < width; ++x) out[x] = row[x / scale_];
        }
        source = enlarged_.data();
    }
    if (video_->pix_fmt == AV_PIX_FMT_YUV420P) {
        rgb_to_yuv420(source, width, video_->height, picture_);
        return;
    }
    if (convert_ != nullptr) {
        const std::uint8_t* planes[] = {reinterpret_cast<const std::uint8_t*>(source)};
        const int strides[] = {width * 4};
        sws_scale(convert_, planes, strides, 0, video_->height, picture_->data, picture_->linesize);
        return;
    }
    for (int y = 0; y < video_->height; ++y) {
        std::memcpy(picture_->data[0] + static_cast<std::ptrdiff_t>(y) * picture_->linesize[0],
                    source + static_cast<std::size_t>(y) * width,
                    static_cast<std::size_t>(width) * 4);
    }
}

void FfmpegClip::add_frame(const platform::Frame& frame) {
    if (failure_) fail(*failure_);
    // The game shows every picture for two retraces or more.
    const bool unchanged = frames_ > 0 && frame.pixels == previous_;
    if (unchanged && repeat_picture()) {
        ++frames_;
        return;
    }
    fill_picture(frame, unchanged);
    picture_->pts = frames_++;
    encode(video_, video_stream_, picture_);
}

bool FfmpegClip::repeat_picture() {
    // Only right after the encoder's own picture: one it still held back would come after ours.
    if (!repeater_ || last_video_pts_ != frames_ - 1) return false;
    const std::vector<std::uint8_t> bytes = repeater_->repeat();
    if (bytes.empty()) return false;
    check(av_new_packet(packet_, static_cast<int>(bytes.size())), "out of memory");
    std::memcpy(packet_->data, bytes.data(), bytes.size());
    last_video_pts_ = frames_;
    packet_->pts = packet_->dts = frames_;
    packet_->duration = 1;
    av_packet_rescale_ts(packet_, video_->time_base, video_stream_->time_base);
    packet_->stream_index = video_stream_->index;
    check(av_interleaved_write_frame(format_, packet_), "cannot write");
    return true;
}

void FfmpegClip::add_samples(std::span<const std::int16_t> samples) {
    if (failure_) fail(*failure_);
    // The clip's sound starts with its first picture.
    if (frames_ == 0) return;
    pending_samples_.insert(pending_samples_.end(), samples.begin(), samples.end());
    std::size_t used = 0;
    for (; pending_samples_.size() - used >= audio_frame_size_; used += audio_frame_size_) {
        fill_audio_frame(pending_samples_.data() + used, audio_frame_size_);
        encode(audio_, audio_stream_, sound_);
    }
    pending_samples_.erase(pending_samples_.begin(),
                           pending_samples_.begin() + static_cast<std::ptrdiff_t>(used));
}

void FfmpegClip::fill_audio_frame(const std::int16_t* samples, std::size_t count) {
    check(av_frame_make_writable(sound_), "out of memory");
    sound_->nb_samples = static_cast<int>(count);
    if (audio_->sample_fmt == AV_SAMPLE_FMT_S16 || audio_->sample_fmt == AV_SAMPLE_FMT_S16P) {
        std::memcpy(sound_->data[0], samples, count * sizeof(std::int16_t));
    } else {
        auto* out = reinterpret_cast<float*>(sound_->data[0]);
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(samples[i]) / 32768.0f;
    }
    sound_->pts = audio_time_offset_ + samples_sent_;
    samples_sent_ += static_cast<std::int64_t>(count);
}

void FfmpegClip::encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame) {
    check(avcodec_send_frame(encoder, frame), "cannot encode");
    for (;;) {
        const int received = avcodec_receive_packet(encoder, packet_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        check(received, "cannot encode");
        if (encoder == video_) {
            last_video_pts_ = packet_->pts;
            if (repeater_) repeater_->saw({packet_->data, static_cast<std::size_t>(packet_->size)});
        }
        av_packet_rescale_ts(packet_, encoder->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        check(av_interleaved_write_frame(format_, packet_), "cannot write");
    }
}

void FfmpegClip::finish() {
    if (finished_) return;
    if (failure_) fail(*failure_);
    if (!pending_samples_.empty()) {
        fill_audio_frame(pending_samples_.data(), pending_samples_.size());
        pending_samples_.clear();
        encode(audio_, audio_stream_, sound_);
    }
    encode(audio_, audio_stream_, nullptr);
    encode(video_, video_stream_, nullptr);
    check(av_write_trailer(format_), "cannot end the file");
    avio_flush(io_);
    if (io_error_ != 0) fail(system_reason(io_error_));
    if (::fsync(fd_) != 0) fail(system_reason(errno));
    if (::close(fd_) != 0) {
        fd_ = -1;
        fail(system_reason(errno));
    }
    fd_ = -1;
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) fail(system_reason(errno));
    temporary_.clear();
    finished_ = true;
    // The rename itself is on disk once the folder is.
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    const int folder_fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
    release();
}

void FfmpegClip::check(int result, const char* doing) {
    if (result >= 0) return;
    // A failed write says why in its errno; FFmpeg's own words are for everything else.
    if (io_error_ != 0) fail(system_reason(io_error_));
    fail(std::string(doing) + ": " + av_reason(result));
}

void FfmpegClip::fail(const std::string& reason) {
    if (!failure_) failure_ = reason;
    throw RunError("cannot write " + quoted_input(path_) + ": " + *failure_);
}

void FfmpegClip::release() {
    sws_freeContext(convert_);
    convert_ = nullptr;
    av_frame_free(&picture_);
    av_frame_free(&sound_);
    av_packet_free(&packet_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    if (io_ != nullptr) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (format_ != nullptr) {
        format_->pb = nullptr;
        avformat_free_context(format_);
        format_ = nullptr;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace

}  // namespace host

// The clip module's one entry point (clip_module.h): the caller owns the clip it returns.
extern "C" __attribute__((visibility("default"))) host::ClipSink* mrvosk_open_clip(
    const host::ClipRequest& request) {
    const host::ContainerChoice& choice = host::choice_for(request.path);
    // Every failure is one line of ours; the libraries' own chatter (x264's statistics) stays out.
    av_log_set_level(AV_LOG_QUIET);
    return new host::FfmpegClip(request, choice, host::repeats_by_hand());
}
