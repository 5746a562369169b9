#!/usr/bin/env bash
# Runs the test programs that hold permission cases (an unreadable file or folder) as an
# unprivileged user: those cases skip as root, which reads whatever the permission bits say.
# Uses the programs built in build/tests/ (scripts/test.sh builds them). Run as root, it creates the
# system user TEST_USER (kestrova-test unless set) when missing and runs copies of the programs
# as that user, with a fresh home and temporary folder; run as another user, it runs them as
# that user. Fails when a test fails or skips.
set -euo pipefail
cd "$(dirname "$0")/.."

programs=(test_scan test_watch)
user="${TEST_USER:-kestrova-test}"

# Below /tmp, which every user can reach (a TMPDIR of root might not be).
work="$(mktemp -d /tmp/kestrova-unprivileged.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home" "$work/tmp"
for program in "${programs[@]}"; do cp "build/tests/$program" "$work/bin/"; done

as=()
who="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  id -u "$user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  chown -R "$user:" "$work"
  chmod 700 "$work"
  as=(runuser -u "$user" --)
  who="$user"
fi

passed=0
failed=()
for program in "${programs[@]}"; do
  log="$work/$program.log"
  status=0
  "${as[@]}" env HOME="$work/home" TMPDIR="$work/tmp" "$work/bin/$program" --gtest_brief=1 \
    2>&1 | tee "$log" || status=$?
  if ((status != 0)); then
    failed+=("$program")
  elif grep -q '^\[  SKIPPED \]' "$log"; then
    echo "$program: tests skipped as $who"
    failed+=("$program")
  fi
  count="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$log" | tail -n 1)"
  passed=$((passed + ${count:-0}))
done

if ((${#failed[@]})); then
  echo "[  FAILED  ] as $who: ${failed[*]}"
  exit 1
fi
echo "[  PASSED  ] ${passed} tests of ${programs[*]} as $who."
