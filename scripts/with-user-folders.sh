#!/usr/bin/env bash
# Runs one command as a user of its own: fresh data, configuration, cache, state and runtime
# folders, removed afterwards. Every test program runs so: no test reads or writes the folders
# of the user who runs the suite, nor meets the state of another test program beside it.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }

# Removes the shared memory segments that no process uses any more and whose key file is in
# these folders: a process killed while it held one (a player holds the BT server's marker for
# a moment) leaves it, and once the folders are gone a later key file that gets the same inode
# would meet it. A segment's key is Qt's: 'Q', the file's device and the low bits of its inode.
release_segments() {
    command -v ipcs >/dev/null && command -v ipcrm >/dev/null || return 0
    local unused file dev ino key
    unused=$(ipcs -m | awk 'NR > 3 && $6 == 0 { print $1 }')
    [ -n "$unused" ] || return 0
    while IFS= read -r -d '' file; do
        read -r dev ino < <(stat -c '%d %i' -- "$file") || continue
        key=$(printf '0x%08x' $(((0x51 << 24) | ((dev & 0xff) << 16) | (ino & 0xffff))))
        if grep -qx -- "$key" <<<"$unused"; then ipcrm -M "$key" 2>/dev/null || true; fi
    done < <(find "$home" -name '*.segment' -type f -print0 2>/dev/null)
}

home=$(mktemp -d "${TMPDIR:-/tmp}/orvane-test-user.XXXXXX")
# The folders go even when the segments cannot be looked at.
trap 'release_segments || true; rm -rf "$home"' EXIT
for folder in data config cache state runtime; do mkdir -m 700 "$home/$folder"; done
export XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
"$@"
