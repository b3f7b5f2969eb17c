# Sourced by the scripts CI runs: step NAME COMMAND... runs COMMAND (a program or a function of
# the script, under the script's own set -e) and prints how long it took. A step that fails ends
# the script as before, and its time is printed all the same, marked as failed.
step_name=""
step_began=0
step() {
  step_name="$1"
  step_began=$SECONDS
  shift
  "$@"
  echo "-- step '$step_name': $((SECONDS - step_began)) s"
  step_name=""
}
step_failed() {
  local status=$?
  [ -z "$step_name" ] || echo "-- step '$step_name': $((SECONDS - step_began)) s (failed, status $status)"
}
trap step_failed EXIT
