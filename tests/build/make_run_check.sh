#!/usr/bin/env bash
# `make run` as the README has a person start Vexmora, on a machine without an
# X display: make_run_check.sh <source dir> <build dir>. With the build dir
# built, make run's setup and build find nothing to do; it registers the
# vexmora:// handler, starts Vexmora on an Xvfb of its own inside a private
# D-Bus session and prints the commands that reach it. The check runs the
# printed `vexmora status` command, which must answer "Vexmora is working
# normally", then asks the running Vexmora to quit as a person does (the
# printed command with quit, its consent alert answered with the keyboard);
# make run must then end with exit 0. It runs with no DISPLAY and with a new
# HOME and XDG folders of its own: the desktop entries make run writes, the
# settings and the caches land there, never in the home of the user running it.
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
build_dir="$(cd "$2" && pwd -P)"
work="$(mktemp -d)"
run_pid=""
finish() {
  # Whatever of make run is still there was started here: its own session.
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
    kill -TERM -- "-$run_pid" 2>/dev/null || true
    sleep 1
    kill -KILL -- "-$run_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "--- make run printed:" >&2
  cat "$work/run.log" >&2 || true
  exit 1
}
# wait_for <seconds> <command...>: polls the condition until the deadline.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

mkdir -p "$work/home"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME \
      XDG_CACHE_HOME XDG_STATE_HOME XDG_CURRENT_DESKTOP XDG_SESSION_TYPE LANGUAGE LC_ALL LC_MESSAGES
export HOME="$work/home" LANG=C.UTF-8
started=$SECONDS
setsid make -C "$source_dir" run BUILD_DIR="$build_dir" >"$work/run.log" 2>&1 </dev/null &
run_pid=$!

# The command make run prints for a second terminal.
status_line() { sed -n 's/^ *\(env DISPLAY=.* status\)$/\1/p' "$work/run.log" | head -n 1; }
has_status_line() { [ -n "$(status_line)" ]; }
running() { kill -0 "$run_pid" 2>/dev/null; }
wait_for 600 eval 'has_status_line || ! running' || fail "no status command printed within 600 s"
has_status_line || fail "make run ended before it printed the status command"
status_command="$(status_line)"
echo "make run printed: $status_command"

# Vexmora is up once it holds its single-instance lock; a request before that
# would start a second resident instead of reaching this one.
lock="$HOME/.cache/com.vexmora.Vexmora/com.vexmora.Vexmora.lock"
locked() { [ -f "$lock" ] && ! flock -n "$lock" true; }
wait_for 120 eval 'locked || ! running' || fail "Vexmora never took its lock"
running || fail "make run ended before Vexmora was up"

answer="$(timeout 120 bash -c "$status_command" 2>"$work/status.err")" ||
  fail "the printed status command exited $?: $answer $(cat "$work/status.err")"
echo "status answered: $answer"
[ "$answer" = "Vexmora is working normally" ] || fail "status answered \"$answer\""

# Quit, as a person answers the consent alert: it takes the keyboard, Tab
# moves to the allowing button, Space presses it.
display="$(sed -n 's/.*DISPLAY=\(:[0-9]*\) .*/\1/p' <<<"$status_command")"
[ -n "$display" ] || fail "no display in the status command"
# The alert is the window titled Vexmora that was not there before (a new
# user's first launch may show its settings window too).
named_vexmora() { { DISPLAY="$display" xdotool search --onlyvisible --name '^Vexmora$' 2>/dev/null || true; } | sort; }
before="$(named_vexmora)"
timeout 120 bash -c "${status_command% status} quit" >"$work/quit.out" 2>&1 &
quit_pid=$!
alert=""
alert_shown() { alert="$(comm -13 <(echo "$before") <(named_vexmora) | grep . | head -n 1)"; [ -n "$alert" ]; }
alert_has_keyboard() { [ "$(DISPLAY="$display" xdotool getwindowfocus 2>/dev/null)" = "$alert" ]; }
wait_for 60 alert_shown || fail "quit brought no consent alert"
wait_for 20 alert_has_keyboard || fail "the consent alert never took the keyboard"
DISPLAY="$display" xdotool key Tab space
quit_status=0
wait "$quit_pid" || quit_status=$?
[ $quit_status -eq 0 ] || fail "quit exited $quit_status: $(cat "$work/quit.out")"

wait_for 60 eval '! running' || fail "make run still runs 60 s after quit"
run_status=0
wait "$run_pid" || run_status=$?
run_pid=""
[ $run_status -eq 0 ] || fail "make run exited $run_status after quit"

# make run registered this build for vexmora:// links in the new home.
entry="$HOME/.local/share/applications/vexmora.desktop"
[ -f "$entry" ] || fail "make run wrote no $entry"
grep -qx "Exec=$build_dir/vexmora %u" "$entry" || fail "$entry does not start $build_dir/vexmora: $(grep '^Exec=' "$entry")"
echo "make run: status answered, quit ended it with exit 0 ($((SECONDS - started)) s)"
