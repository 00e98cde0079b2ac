# Sourced by the end-to-end scripts. Removes a run's scratch folder once the sound server and
# the other helpers have let go of it: told to stop, they may still write their last files
# there for a moment, and one rm would then fail the run after its tests passed.
remove_scratch() {
  local dir=$1
  if [ -n "${ZUB_E2E_KEEP:-}" ]; then
    echo "kept: $dir"
    return 0
  fi
  for _ in $(seq 50); do
    rm -rf "$dir" 2>/dev/null && return 0
    sleep 0.1
  done
  rm -rf "$dir"
}
