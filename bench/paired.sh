# Sourced by the benchmark scripts: paired WHAT GOAL PROJECT FLOOR [PREPARE [FLOOR_PREPARE]] prints
# one table row from the paired medians of two whole commands. After two runs of each to warm the
# caches, the two commands take turns, one timed run each per round (the one to go first
# alternating), so that a change of speed of the machine falls on both alike. PREPARE runs before
# each run of both commands, or of PROJECT only when FLOOR_PREPARE is given for FLOOR. The spread is
# the lowest and highest ratio of medians over five blocks of the rounds. METRIC=cpu times user plus
# system time instead of wall time. Needs $work (a scratch folder) and $runs (the rounds).
paired() {
  local what=$1 goal=$2 project=$3 floor=$4 prepare=${5:-} floor_prepare=${6:-}
  local round json options=(--warmup 2 --runs 1 --style none) first second
  first=(-n project "$project") second=(-n floor "$floor")
  if [ -n "$floor_prepare" ]; then
    first=(--prepare "$prepare" "${first[@]}") second=(--prepare "$floor_prepare" "${second[@]}")
  elif [ -n "$prepare" ]; then
    options+=(--prepare "$prepare")
  fi
  # hyperfine gives each command the --prepare given in the same place.
  hyperfine "${options[@]}" "${first[@]}" "${second[@]}" >/dev/null 2>&1
  options[1]=0
  for ((round = 1; round <= runs; round++)); do
    printf -v json '%s/paired.%04d.json' "$work" "$round"
    if ((round % 2)); then
      hyperfine "${options[@]}" --export-json "$json" "${first[@]}" "${second[@]}"
    else
      hyperfine "${options[@]}" --export-json "$json" "${second[@]}" "${first[@]}"
    fi >/dev/null 2>&1
  done
  jq -rs --arg what "$what" --arg goal "$goal" --arg metric "${METRIC:-wall}" '
    def median: sort | if length % 2 == 1 then .[length / 2 | floor] else (.[length / 2 - 1] + .[length / 2]) / 2 end;
    def times($name): [.[].results[] | select(.command == $name) |
      if $metric == "cpu" then .user + .system else .times[] end];
    def ratio: (times("project") | median) / (times("floor") | median);
    def x: (. * 100 | round) / 100;
    (times("project") | median) as $p | (times("floor") | median) as $f |
    (length as $n | [range(0; 5) | . as $b | $n * $b / 5 | floor as $from | ($n * ($b + 1) / 5 | floor) as $to |
      [range($from; $to)] | select(length > 0)] ) as $blocks | . as $all |
    [$blocks[] | [.[] as $i | $all[$i]] | ratio] as $spread |
    "| \($what) | \($p / $f | x)x (\($spread | min | x)-\($spread | max | x)x) | \($goal) | " +
    "\($p * 1000 | round) ms against \($f * 1000 | round) ms" +
    (if $metric == "cpu" then " of CPU" else "" end) + " |"' "$work"/paired.*.json
  rm -f "$work"/paired.*.json
}
