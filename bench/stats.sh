# shellcheck shell=sh
# The benchmarks' one median, sourced by bench/run.sh and bench/scale.sh.

# median: the median of the numbers on standard input, one a line (the mean
# of the middle two of an even count; 0 for none).
median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
