#!/bin/sh
# Stands in for the on-device translation helper: source and target as
# arguments, the text on standard input, one JSON object on standard output.
case "${VEX_TEST_HELPER_MODE:-ok}" in
  ok)
    text=$(cat)
    printf '{"status":"complete","translated_text":"[%s>%s] %s","source_language":"en_US"}' "$1" "$2" "$text" ;;
  fail)
    cat >/dev/null
    exit 1 ;;
  hang)
    exec sleep 120 ;;
  loud)
    # More than a pipe holds on standard error before answering.
    head -c 300000 /dev/zero >&2
    cat >/dev/null
    printf '{"status":"complete","translated_text":"loud"}' ;;
  gone)
    exit 0 ;;
esac
