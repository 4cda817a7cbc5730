#include "DefaultImportVideoExt.h"

const QString DefaultImportVideoExt = QStringLiteral(
    "mts;m2ts;mov;mp4;m4v;wmv;asf;flv;f4v;dat;m2v;dpg;mpg;mpeg;ps;vob;mod;evo;ts;trp;tod;avi;3gp;"
    "3gpp;3g2;divx;"
    "mkv;dv;dif;dv-avi;rm;rmvb;ogm;ogv;webm;m2t;ifo;bup;tp;mxf;dvr-ms;nsv;");
