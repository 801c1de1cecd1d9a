# Sourced by the scripted plays that run twice: same_logs FIRST SECOND DIFF
# fails (status 1, the difference written to DIFF) unless the two logs are the
# same with times, sizes of the machine and the runs' own folders aside (each
# run reads its input file from a folder of its own).
same_log() {
  grep -av -e '^Time:' -e 'Path:' -e '^Memory:' -e '^Drive List:' -e ' ms' -e '^CPU ' "$1" |
    sed 's|^\(input: [0-9]* events from "\)[^"]*/\([^/"]*\)"|\1\2"|'
}
same_logs() {
  diff <(same_log "$1") <(same_log "$2") >"$3"
}
