# SPDX-License-Identifier: MIT
# Doxygen's input filter for the public headers (docs/Doxyfile): the reference documents the 32-bit
# layout, and a block under "#if TQ_WIDE_POINTERS" that has no "#else" only adds fields of 64-bit builds,
# so it is shown too (its comments say so). Lines keep their numbers.
/^#if TQ_WIDE_POINTERS$/ { held = 1; n = 0; alternative = 0 }
held { block[++n] = $0; if ($0 ~ /^#else/) alternative = 1
       if ($0 ~ /^#endif/) {
           if (!alternative) block[1] = "#if 1"
           for (i = 1; i <= n; i++) print block[i]
           held = 0
       }
       next }
{ print }
