# Sourced by the scripted plays whose runs are tests of their own (run_play.sh,
# run_title_play.sh) with their own arguments: EXE DATA [RUN [KEPT]]. Sets
# exe, data, only (the run named, or empty for all of them), py (the checks'
# interpreter), root (a temporary folder, removed at the end) and kept (the
# folder where a run named alone keeps what the check reads: KEPT, else
# root), and the environment of a headless run on the packed sample data.
exe="$1"; data="$2"; only="${3:-}"
root=$(mktemp -d); trap 'rm -rf "$root"' EXIT
kept="$root"
if [ -n "$only" ]; then
  kept="$4"
  mkdir -p "$kept"
fi
export SOLMARCH_DATA_DIR="$data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The checks' interpreter: the one the tests name, else python3 on the path.
py="${SOLMARCH_PYTHON:-python3}"
