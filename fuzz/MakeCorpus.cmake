# Writes small seed media into OUT with the ffmpeg program; SEEDS holds the
# hand-made ones. A recipe whose encoder is missing is skipped with a note.
# With IFO_OUT, also the information files of a small DVD made by dvdauthor
# (VIDEO_TS.IFO followed by VTS_01_0.IFO, as ifo-fuzzer reads them).
#   cmake -DOUT=<dir> -DSEEDS=<dir> [-DIFO_OUT=<dir>] -P MakeCorpus.cmake

find_program(FFMPEG ffmpeg REQUIRED)
file(MAKE_DIRECTORY ${OUT})
file(GLOB _hand ${SEEDS}/*)
file(COPY ${_hand} DESTINATION ${OUT})

set(_v -f lavfi -i testsrc=size=32x24:rate=10:duration=0.4)
set(_a -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.4)
set(_a48 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.3)
set(_srt -i ${SEEDS}/subtitle.srt)

function(seed name)
  if(EXISTS ${OUT}/${name})
    return()
  endif()
  execute_process(COMMAND ${FFMPEG} -y -nostdin -v error ${ARGN} ${OUT}/${name}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(STATUS "seed ${name} skipped: ${err}")
    file(REMOVE ${OUT}/${name})
  endif()
endfunction()

seed(h264-aac.mp4 ${_v} ${_a} -c:v libx264 -preset ultrafast -c:a aac -b:a 24k -metadata:s:a:0 language=eng
     -metadata creation_time=2021-05-06T07:08:09Z -shortest)
seed(rotated.mov ${_v} -c:v mjpeg -metadata:s:v:0 rotate=90)
seed(mpeg4-ac3-mp2-srt.mkv ${_v} ${_a48} ${_a48} ${_srt} -map 0:v -map 1:a -map 2:a -map 3:s
     -c:v mpeg4 -c:a:0 ac3 -c:a:1 mp2 -c:s srt -metadata:s:a:1 language=fre -metadata:s:s:0 language=spa)
seed(pcm.wav ${_a} -c:a pcm_s16le)
seed(tone.mp3 ${_a} -c:a libmp3lame -b:a 32k -metadata title=Tone)
seed(dvd.mpg ${_v} ${_a48} -c:v mpeg2video -c:a ac3 -f dvd)
seed(h264-mp2.ts ${_v} ${_a} -c:v libx264 -preset ultrafast -c:a mp2 -f mpegts)
seed(vp9-opus.webm ${_v} ${_a48} -c:v libvpx-vp9 -deadline realtime -c:a libopus)
seed(vp8-vorbis.webm ${_v} ${_a} -c:v libvpx -deadline realtime -c:a libvorbis)
seed(theora.ogv ${_v} -c:v libtheora)
seed(tone.flac ${_a} -c:a flac)
seed(mjpeg-pcm.avi ${_v} ${_a} -c:v mjpeg -c:a pcm_u8)
seed(prores-alac.mov ${_v} ${_a} -c:v prores_ks -c:a alac)
seed(flv1-mp3.flv ${_v} ${_a} -c:v flv -c:a libmp3lame -ar 11025)
seed(wmv2-wma.wmv ${_v} ${_a} -c:v wmv2 -c:a wmav2)
seed(eac3.mka ${_a48} -c:a eac3)
seed(movtext.mp4 ${_v} ${_srt} -c:v mpeg4 -c:s mov_text)
seed(hevc.mkv ${_v} -c:v libx265 -preset ultrafast -x265-params log-level=none)
seed(dv.dv -f lavfi -i testsrc=size=720x480:rate=30000/1001:duration=0.04 -c:v dvvideo -pix_fmt yuv411p)
seed(h263-aac.3gp -f lavfi -i testsrc=size=176x144:rate=10:duration=0.4 ${_a} -c:v h263 -c:a aac -b:a 12k)
seed(cover.mp3 ${_a} -f lavfi -i color=c=red:size=16x16:duration=0.1 -map 0 -map 1 -frames:v 1 -c:a libmp3lame -c:v png
     -disposition:v attached_pic -id3v2_version 3)
seed(ass.mkv ${_v} ${_srt} -c:v mpeg4 -c:s ass)

if(IFO_OUT AND NOT EXISTS ${IFO_OUT}/dvd.ifos)
  find_program(DVDAUTHOR dvdauthor)
  find_program(CAT cat)
  file(MAKE_DIRECTORY ${IFO_OUT})
  set(_dvd ${IFO_OUT}/.dvd)
  file(REMOVE_RECURSE ${_dvd})
  seed(dvd-title.mpg -f lavfi -i testsrc=size=720x480:rate=30000/1001:duration=1.5 ${_a48}
       -target ntsc-dvd -ac 2 -metadata:s:a:0 language=eng)
  if(DVDAUTHOR AND EXISTS ${OUT}/dvd-title.mpg)
    set(ENV{VIDEO_FORMAT} NTSC)
    execute_process(COMMAND ${DVDAUTHOR} -o ${_dvd} -t -c 0,0.5,1 -a ac3+en ${OUT}/dvd-title.mpg
                    RESULT_VARIABLE rc1 OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${DVDAUTHOR} -o ${_dvd} -T RESULT_VARIABLE rc2 OUTPUT_QUIET ERROR_QUIET)
    if(rc1 EQUAL 0 AND rc2 EQUAL 0)
      execute_process(COMMAND ${CAT} ${_dvd}/VIDEO_TS/VIDEO_TS.IFO ${_dvd}/VIDEO_TS/VTS_01_0.IFO
                      OUTPUT_FILE ${IFO_OUT}/dvd.ifos)
    else()
      message(STATUS "DVD seed skipped: dvdauthor failed")
    endif()
  endif()
  file(REMOVE_RECURSE ${_dvd})
  file(REMOVE ${OUT}/dvd-title.mpg)
endif()
