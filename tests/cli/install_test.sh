#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds a small host against
# the installed tree twice: through find_package(Vorlane) and through
# pkg-config.  Both hosts must run and make a working object.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name libvorlane.so -print -quit)")
for f in "$prefix/bin/vorlane" "$libdir/libvorlane.so" "$prefix/include/vorlane/vorlane.h" \
         "$prefix/include/vorlane/automation.h" "$libdir/pkgconfig/vorlane.pc"; do
  [[ -e "$f" ]] || { echo "missing after install: $f" >&2; exit 1; }
done
readelf -d "$libdir/libvorlane.so" | grep -q 'SONAME.*libvorlane\.so\.1' \
  || { echo "libvorlane.so has no SONAME libvorlane.so.1" >&2; exit 1; }
"$prefix/bin/vorlane" --help >/dev/null   # finds its module through its run path
# The installed module serves its type information as the built one does.
if "$build/bin/vorlane" list >/dev/null 2>&1; then
  "$prefix/bin/vorlane" list | grep -q DrawMovObject
fi

cat > "$work/host.cpp" <<'CPP'
#include <vorlane/vorlane.h>
int main() {
  IClassFactory* factory = nullptr; IVideoTransform* vt = nullptr;
  if (DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory, (void**)&factory) != S_OK) return 1;
  if (factory->CreateInstance(nullptr, IID_IVideoTransform, (void**)&vt) != S_OK) return 2;
  SAFEARRAYBOUND bounds[3] = {{4, 0}, {2, 0}, {2, 0}};
  SAFEARRAY* frame = SafeArrayCreate(VT_UI1, 3, bounds);
  VARIANT_BOOL mask = 0; vt->put_UseMask(VARIANT_TRUE); vt->get_UseMask(&mask);
  const HRESULT hr = vt->SetSafeArrayPtr((unsigned char*)frame);
  vt->Release(); factory->Release(); SafeArrayDestroy(frame);
  return hr == S_OK && mask == VARIANT_TRUE ? 0 : 3;
}
CPP

mkdir "$work/cmake-host"
cat > "$work/cmake-host/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(Host CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Vorlane 1.0 REQUIRED)
add_executable(host $work/host.cpp)
target_link_libraries(host PRIVATE Vorlane::vorlane)
CMAKE
cmake -S "$work/cmake-host" -B "$work/cmake-host/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="${HOST_FLAGS:-}" >/dev/null
cmake --build "$work/cmake-host/build" >/dev/null
"$work/cmake-host/build/host"

export PKG_CONFIG_PATH=$libdir/pkgconfig
g++ -std=c++20 ${HOST_FLAGS:-} "$work/host.cpp" -o "$work/pc-host" $(pkg-config --cflags --libs vorlane) \
  -Wl,-rpath,"$(pkg-config --variable=libdir vorlane)"
"$work/pc-host"
echo "installed tree works through find_package and pkg-config"
