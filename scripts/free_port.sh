# Sourced by the server scripts: starts a server on a free loopback port.
#
#   start_on_free_port START [AFTER_FAILURE]
#
# Calls START with a port that no server answers on; other servers start at
# the same time, so a port free when probed may be taken before the server
# binds it: a failed start (after AFTER_FAILURE, if given) tries another.
# Sets $port; returns 1 when five starts failed.

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start_on_free_port() {
  local start=$1 after_failure=${2:-}
  for _ in $(seq 1 5); do
    for _ in $(seq 1 50); do
      port=$((20000 + RANDOM % 30000))
      port_is_free "$port" && break
    done
    if "$start" "$port"; then return 0; fi
    if [ -n "$after_failure" ]; then "$after_failure"; fi
  done
  return 1
}
