#!/usr/bin/env bash
# A small tree in which each layer includes its own layer, the one below and
# the public headers (all allowed), and one platform file reaches up into
# core: the check must name exactly that line and fail.  Then a host that
# includes a source header rather than a public one.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{platform,core,effects,draw,automation}
printf '#include "vorlane/automation.h"\n#include "platform/strings.h"\n' >"$tree/platform/strings.cpp"
printf '#include "platform/strings.h"\n#include "core/image.h"\n' >"$tree/core/image.cpp"
printf '#include "core/image.h"\n#include "draw/bridge.h"\n#include <vector>\n' >"$tree/effects/blur.cpp"
printf '#include "effects/kernels.h"\n#include "core/numeric.h"\n' >"$tree/draw/bridge.h"
printf '#include "draw/graphics.h"\n#include "platform/strings.h"\n' >"$tree/automation/module.cpp"
bash "$check" "$tree" || { echo "a tree without a climbing include was refused" >&2; exit 1; }
printf '#include "platform/strings.h"\n  #include "core/numeric.h"\n' >"$tree/platform/font.cpp"
if out=$(bash "$check" "$tree" 2>&1); then
  echo "the planted climbing include was not found" >&2
  exit 1
fi
expected="$tree/platform/font.cpp:2: platform includes from core, a layer above it"
[[ "$out" == "$expected" ]] || { printf 'unexpected report:\n%s\n' "$out" >&2; exit 1; }

# A host that reaches past the public headers into the component's source.
rm "$tree/platform/font.cpp"
hosts=$(mktemp -d)
trap 'rm -rf "$tree" "$hosts"' EXIT
mkdir -p "$hosts/tool"
printf '#include "vorlane/members.h"\n#include "own.h"\n#include <vector>\n' >"$hosts/tool/main.cpp"
bash "$check" "$tree" "$hosts" || { echo "a host with public includes only was refused" >&2; exit 1; }
printf '#include "vorlane/members.h"\n#include "core/image.h"\n' >"$hosts/tool/plugin.cpp"
if out=$(bash "$check" "$tree" "$hosts" 2>&1); then
  echo "the host's include of the component's source was not found" >&2
  exit 1
fi
expected="$hosts/tool/plugin.cpp:2: a host includes \"core/image.h\", not a public header"
[[ "$out" == "$expected" ]] || { printf 'unexpected report:\n%s\n' "$out" >&2; exit 1; }
