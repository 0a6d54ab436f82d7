/*
 * Declares one callable object for each FFmpeg function named in the list at the end, carrying
 * that function's type from the C headers and its name as text. A call such as av_frame_alloc()
 * written inside VorellPlatform, or a namespace nested in it, finds the object first, and the
 * object is given FFmpeg::function to turn the name into an address. Code that wants to know
 * beforehand whether FFmpeg is there asks loadLibraries(). Types, constants and the headers' own
 * inline functions are used directly from the FFmpeg headers.
 */
#pragma once

// FFmpeg's libraries and what they bring along (x264, x265, codecs by the dozen) are large,
// and most runs never touch a video: they are opened at the first FFmpeg call. Inside this
// layer each FFmpeg function used is a callable of the same name, found before the library's
// own declaration, so the media code reads as plain FFmpeg.
#include "VorellPlatform/Process/LateLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <optional>
#include <string>

namespace VorellPlatform::FFmpeg {

LateLibraries& libraries();
// Opens the libraries once; none when they are there, otherwise why not.
inline const std::optional<std::string>& loadLibraries() {
  // A filled result means failure, so `if (loadLibraries())` is the branch where FFmpeg cannot be
  // used. The reference is the one load() gives, passed on without a copy.
  return libraries().load();
}
// Returns a bare address without a type; the type comes back from the decltype given to each
// LateFunction below. It has to be declared before the list, which uses its address as a template
// argument.
void* function(const char* name);

}  // namespace VorellPlatform::FFmpeg

namespace VorellPlatform {

// For av_cpu_count this makes an object av_cpu_count of type LateFunction<&FFmpeg::function,
// decltype(::av_cpu_count)>, built from "av_cpu_count". Type and text come from the same word, so
// they cannot drift apart. decltype does not evaluate its operand, so naming the function here
// leaves the linker nothing to find. `inline` lets many sources include the header and still share
// one object.
#define VORELL_FFMPEG_CALL(name) inline LateFunction<&FFmpeg::function, decltype(::name)> name{#name};
// A function missing from this list still compiles when called, but binds to the C declaration and
// then needs the library at link time; writing :: before a call does the same. Because these are
// objects and not functions, finding one also turns off argument-dependent lookup, so an AVFrame
// argument does not bring the global function back in.
VORELL_FFMPEG_CALL(av_audio_fifo_alloc)
VORELL_FFMPEG_CALL(av_audio_fifo_free)
VORELL_FFMPEG_CALL(av_audio_fifo_read)
VORELL_FFMPEG_CALL(av_audio_fifo_reset)
VORELL_FFMPEG_CALL(av_audio_fifo_size)
VORELL_FFMPEG_CALL(av_audio_fifo_write)
VORELL_FFMPEG_CALL(av_buffer_create)
VORELL_FFMPEG_CALL(av_channel_layout_copy)
VORELL_FFMPEG_CALL(av_channel_layout_default)
VORELL_FFMPEG_CALL(av_channel_layout_uninit)
VORELL_FFMPEG_CALL(av_cpu_count)
VORELL_FFMPEG_CALL(av_d2q)
VORELL_FFMPEG_CALL(av_dict_free)
VORELL_FFMPEG_CALL(av_dict_set)
VORELL_FFMPEG_CALL(av_dict_set_int)
VORELL_FFMPEG_CALL(av_find_input_format)
VORELL_FFMPEG_CALL(av_frame_alloc)
VORELL_FFMPEG_CALL(av_frame_apply_cropping)
VORELL_FFMPEG_CALL(av_frame_clone)
VORELL_FFMPEG_CALL(av_frame_copy_props)
VORELL_FFMPEG_CALL(av_frame_free)
VORELL_FFMPEG_CALL(av_frame_get_buffer)
VORELL_FFMPEG_CALL(av_frame_make_writable)
VORELL_FFMPEG_CALL(av_frame_move_ref)
VORELL_FFMPEG_CALL(av_frame_unref)
VORELL_FFMPEG_CALL(av_free)
VORELL_FFMPEG_CALL(av_freep)
VORELL_FFMPEG_CALL(av_image_get_buffer_size)
VORELL_FFMPEG_CALL(av_interleaved_write_frame)
VORELL_FFMPEG_CALL(av_log_set_level)
VORELL_FFMPEG_CALL(av_malloc)
VORELL_FFMPEG_CALL(av_opt_set_double)
VORELL_FFMPEG_CALL(av_opt_set_int)
VORELL_FFMPEG_CALL(av_new_packet)
VORELL_FFMPEG_CALL(av_packet_alloc)
VORELL_FFMPEG_CALL(av_packet_clone)
VORELL_FFMPEG_CALL(av_packet_free)
VORELL_FFMPEG_CALL(av_packet_move_ref)
VORELL_FFMPEG_CALL(av_packet_rescale_ts)
VORELL_FFMPEG_CALL(av_packet_unref)
VORELL_FFMPEG_CALL(av_read_frame)
VORELL_FFMPEG_CALL(av_rescale_q)
VORELL_FFMPEG_CALL(av_rescale_q_rnd)
VORELL_FFMPEG_CALL(av_seek_frame)
VORELL_FFMPEG_CALL(av_stream_get_side_data)
VORELL_FFMPEG_CALL(av_stream_new_side_data)
VORELL_FFMPEG_CALL(av_strerror)
VORELL_FFMPEG_CALL(av_write_frame)
VORELL_FFMPEG_CALL(av_write_trailer)
VORELL_FFMPEG_CALL(avcodec_alloc_context3)
VORELL_FFMPEG_CALL(avcodec_find_decoder)
VORELL_FFMPEG_CALL(avcodec_find_encoder_by_name)
VORELL_FFMPEG_CALL(avcodec_flush_buffers)
VORELL_FFMPEG_CALL(avcodec_free_context)
VORELL_FFMPEG_CALL(avcodec_get_name)
VORELL_FFMPEG_CALL(avcodec_open2)
VORELL_FFMPEG_CALL(avcodec_parameters_alloc)
VORELL_FFMPEG_CALL(avcodec_parameters_copy)
VORELL_FFMPEG_CALL(avcodec_parameters_free)
VORELL_FFMPEG_CALL(avcodec_parameters_from_context)
VORELL_FFMPEG_CALL(avcodec_parameters_to_context)
VORELL_FFMPEG_CALL(avcodec_profile_name)
VORELL_FFMPEG_CALL(avcodec_receive_frame)
VORELL_FFMPEG_CALL(avcodec_receive_packet)
VORELL_FFMPEG_CALL(avcodec_send_frame)
VORELL_FFMPEG_CALL(avcodec_send_packet)
VORELL_FFMPEG_CALL(avformat_alloc_context)
VORELL_FFMPEG_CALL(avformat_alloc_output_context2)
VORELL_FFMPEG_CALL(avformat_close_input)
VORELL_FFMPEG_CALL(avformat_find_stream_info)
VORELL_FFMPEG_CALL(avformat_free_context)
VORELL_FFMPEG_CALL(avformat_index_get_entries_count)
VORELL_FFMPEG_CALL(avformat_index_get_entry)
VORELL_FFMPEG_CALL(avformat_index_get_entry_from_timestamp)
VORELL_FFMPEG_CALL(avformat_new_stream)
VORELL_FFMPEG_CALL(avformat_open_input)
VORELL_FFMPEG_CALL(avformat_seek_file)
VORELL_FFMPEG_CALL(avformat_write_header)
VORELL_FFMPEG_CALL(avio_alloc_context)
VORELL_FFMPEG_CALL(avio_context_free)
VORELL_FFMPEG_CALL(avio_flush)
VORELL_FFMPEG_CALL(swr_alloc_set_opts2)
VORELL_FFMPEG_CALL(swr_convert)
VORELL_FFMPEG_CALL(swr_free)
VORELL_FFMPEG_CALL(swr_get_out_samples)
VORELL_FFMPEG_CALL(swr_init)
VORELL_FFMPEG_CALL(swr_next_pts)
VORELL_FFMPEG_CALL(sws_alloc_context)
VORELL_FFMPEG_CALL(sws_freeContext)
VORELL_FFMPEG_CALL(sws_getCachedContext)
VORELL_FFMPEG_CALL(sws_getCoefficients)
VORELL_FFMPEG_CALL(sws_getContext)
VORELL_FFMPEG_CALL(sws_init_context)
VORELL_FFMPEG_CALL(sws_scale)
VORELL_FFMPEG_CALL(sws_scale_frame)
VORELL_FFMPEG_CALL(sws_setColorspaceDetails)
#undef VORELL_FFMPEG_CALL

}  // namespace VorellPlatform
