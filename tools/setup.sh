#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with.
# Idempotent: apt runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev
  libopenal-dev libogg-dev libvorbis-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libmng-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libminizip-dev
  libexpat1-dev rapidjson-dev libssl-dev libcurl4-openssl-dev libplist-dev
  libfreetype-dev fonts-dejavu-core
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
