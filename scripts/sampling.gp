# One voltage module, four sampling methods: the input signal in volts and the
# value the module relays to its GUI half. scripts/plots.sh sets `module` and
# `work` (where the data of `plughost run --series` lies).
set terminal svg size 760,880 font "sans,12" noenhanced
set multiplot layout 4,1 title module . ": a 3 Hz sine of 4 V sampled 20 times a second"
set grid
set key outside right top
set xrange [0:500]
set yrange [-5:5]
set ylabel "volts"
methods = "Start End Start/End All"
do for [m = 0:3] {
    set title "Sampling Method " . word(methods, m + 1)
    if (m == 3) { set xlabel "time (ms)" }
    plot work . "/" . module . "-" . m . "-input.dat" with lines linewidth 1 linecolor rgb "#909090" title "input", \
         work . "/" . module . "-" . m . "-relayed.dat" with steps linewidth 2 linecolor rgb "#1060b0" title "sampled"
}
unset multiplot
