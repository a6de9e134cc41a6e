# Sourced by the command-line tests: a work folder removed at exit, the
# program's settings and reports kept inside it, and fail().
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VORNIX_CONFIG_DIR=$work/config VORNIX_DATA_DIR=$work/data
fail() { echo "FAIL: $*" >&2; exit 1; }
