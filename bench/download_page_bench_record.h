#pragma once
// Processor time of recording the screen through the screen recorder against
// the same ffmpeg command run by hand: 10 s of a 1280x720 Xvfb screen, no
// sound in either. Prints record_cpu_ms, record_ffmpeg_cpu_ms and
// record_cpu_vs_ffmpeg_ratio (medians over `runs`) and answers the ratio
// (0 when it could not measure). Needs a QApplication; starts its own Xvfb.
double recordCpuVsFfmpegRatio(int runs);
