#!/usr/bin/env bash
# Installs the SQL layer's package into a scratch prefix, checks that the
# library names no client library, builds a consumer project against it with
# nothing but find_package(Vardeck), and runs the consumer on the local server.
# Arguments: the project's build folder, the consumer's source folder, the
# server ("127.0.0.1/<port>").
set -euo pipefail

build=$1
consumer=$2
server=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 0777 "$scratch"

cmake --install "$build" --component sql --prefix "$scratch/prefix" > /dev/null
library="$scratch/prefix/lib/libvardeck-sql.so"
if readelf -d "$library" | grep NEEDED | grep -i -E 'fbclient|gds'; then
  echo "libvardeck-sql names a client library" >&2
  exit 1
fi

cmake -S "$consumer" -B "$scratch/build" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" > "$scratch/configure.log" \
  || { cat "$scratch/configure.log" >&2; exit 1; }
cmake --build "$scratch/build" > "$scratch/build.log" || { cat "$scratch/build.log" >&2; exit 1; }

output=$("$scratch/build/consumer" "$server" "$scratch/consumer.fdb")
expected=$'error -204\nkind 3 utf8 1\nattached 0'
if [[ "$output" != "$expected" ]]; then
  printf 'consumer said:\n%s\nexpected:\n%s\n' "$output" "$expected" >&2
  exit 1
fi
echo "consumer built against $scratch/prefix and ran: $output"
