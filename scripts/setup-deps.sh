#!/bin/sh
# Installs the Debian packages the build and the tests need, when run as root;
# otherwise names the missing ones and fails.
set -eu

# The last line ships documentation PDFs: the real files of the reader's tests and benchmarks.
PACKAGES="build-essential cmake pkg-config zlib1g-dev libtiff-dev libidn-dev liblua5.1-0-dev lua5.1
googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
qpdf poppler-utils ghostscript mupdf-tools python3 python3-fonttools libtiff-tools img2pdf libxml2-utils
icc-profiles-free openssl libssl-dev locales time fonts-dejavu-core fonts-urw-base35 libcairo2-dev
fonts-noto-mono fonts-droid-fallback fonts-wqy-microhei fonttools libharfbuzz-bin
fonts-symbola python3-reportlab
default-jre-headless libpdfbox2-java libactivation-java libjaxb-api-java
valgrind nettle-dev bzip2-doc libtasn1-doc shared-mime-info"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
  else
    echo "missing Debian packages:$missing" >&2
    echo "install them with: sudo apt-get install$missing" >&2
    exit 1
  fi
fi

# A decimal-comma locale, for the tests that prove number text ignores the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  if [ "$(id -u)" -eq 0 ]; then
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  else
    echo "note: locale de_DE.UTF-8 is not generated; the decimal-comma tests will be skipped" >&2
  fi
fi
