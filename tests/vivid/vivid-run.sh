#!/usr/bin/env bash
# Runs a command against the kernel's virtual video driver: boots a small VM (software
# emulation) whose busybox initramfs loads vivid with two instances, mounts this machine's root
# read-only over 9p, chroots into it and runs the command in the current directory; /tmp and
# HOME are a fresh tmpfs inside the VM. Exits with the command's status, or 125 when the VM
# could not run it (no kernel, no qemu, no boot): callers must treat that as a failure.
# Usage: vivid-run.sh COMMAND [ARG...]. VIVID_TIMEOUT (seconds, default 900) bounds the run.
set -euo pipefail

fail() {
  echo "vivid-run: $*" >&2
  exit 125
}

# The newest kernel that has both its image and its modules (a container may hold modules of
# its host's kernel without the image).
newest_kernel() {
  local v
  for v in $(ls /lib/modules 2>/dev/null | sort -rV); do
    [ -r "/boot/vmlinuz-$v" ] && [ -r "/lib/modules/$v/modules.dep" ] && echo "$v" && return 0
  done
  return 0
}
kver=${VIVID_KERNEL:-$(newest_kernel)}
kernel=/boot/vmlinuz-$kver
moddir=/lib/modules/$kver
[ -n "$kver" ] && [ -r "$kernel" ] && [ -r "$moddir/modules.dep" ] ||
  fail "no kernel with modules under /boot and /lib/modules (package linux-image-amd64)"
command -v qemu-system-x86_64 >/dev/null || fail "qemu-system-x86_64 missing (qemu-system-x86)"
busybox=$(command -v busybox || true)
[ -n "$busybox" ] && ! ldd "$busybox" >/dev/null 2>&1 ||
  fail "a static busybox is needed (busybox-static)"
[ $# -gt 0 ] || fail "no command given"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,host}
cp "$busybox" "$root/bin/busybox"

# Modules in load order: each one's dependencies (from modules.dep) before it.
declare -A seen=()
order=()
add_module() {
  local path=$1 line dep deps=() i
  [ -n "${seen[$path]:-}" ] && return 0
  seen[$path]=1
  line=$(grep -m1 "^$path:" "$moddir/modules.dep") || fail "module $path not in modules.dep"
  read -r -a deps <<<"${line#*:}"
  for ((i = ${#deps[@]} - 1; i >= 0; i--)); do
    dep=${deps[i]}
    add_module "$dep"
  done
  order+=("$path")
}
for name in virtio_pci 9pnet_virtio 9p vivid; do
  path=$(grep -m1 -E "(^|/)$name\.ko:" "$moddir/modules.dep" | cut -d: -f1) ||
    fail "module $name missing from $moddir"
  add_module "$path"
done
: >"$root/modules"
for path in "${order[@]}"; do
  mkdir -p "$root/$(dirname "$path")"
  cp "$moddir/$path" "$root/$path"
  opts=""
  case $path in */vivid.ko) opts="n_devs=2" ;; esac
  echo "$path $opts" >>"$root/modules"
done

# The VM's /tmp is a fresh tmpfs; a working tree under this machine's /tmp (a clone made
# there) is bound back into it.
keep=""
case $PWD in /tmp/?*) rest=${PWD#/tmp/} && keep=/tmp/${rest%%/*} ;; esac
echo "$keep" >"$root/keep"

# The command runs from a script on the VM's tmpfs; every word is quoted for the shell.
{
  echo "cd $(printf %q "$PWD") || exit 126"
  echo "export HOME=/tmp TMPDIR=/tmp PATH=$(printf %q "$PATH") LANG=C.UTF-8"
  for v in QT_QPA_PLATFORM PICTAVO_HOME GTEST_FILTER GTEST_COLOR ASAN_OPTIONS; do
    [ -n "${!v:-}" ] && echo "export $v=$(printf %q "${!v}")"
  done
  printf 'exec'
  printf ' %q' "$@"
  echo
} >"$root/cmd"

cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
while read -r mod opts; do
  insmod "/$mod" $opts || echo "VIVID-RIG insmod $mod failed"
done </modules
if mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose hostroot /host; then
  mkdir -p /hosttmp
  mount -o bind /host/tmp /hosttmp
  mount -t tmpfs tmp /host/tmp
  read -r keep </keep
  if [ -n "$keep" ]; then
    mkdir -p "/host$keep"
    mount -o bind "/hosttmp${keep#/tmp}" "/host$keep" || echo "VIVID-RIG cannot bind $keep"
  fi
  mount -t devtmpfs dev /host/dev
  mkdir -p /host/dev/shm 2>/dev/null
  mount -t tmpfs shm /host/dev/shm
  mount -t proc proc /host/proc
  mount -t sysfs sys /host/sys
  mount -t tmpfs run /host/run
  cp /cmd /host/tmp/.vivid-cmd
  echo "VIVID-RIG ready: $(ls /dev | grep -c '^video') video nodes"
  chroot /host /bin/sh /tmp/.vivid-cmd
  echo "VIVID-EXIT=$?"
else
  echo "VIVID-RIG cannot mount the host root"
fi
sync
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initrd" ||
  fail "cannot pack the initramfs"

# KVM is not used: it hangs on some of the machines this runs on.
set +e
timeout "${VIVID_TIMEOUT:-900}" qemu-system-x86_64 -accel tcg -cpu max -smp 2 -m 1536 \
  -nographic -no-reboot -monitor none -serial stdio \
  -kernel "$kernel" -initrd "$work/initrd" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  </dev/null | tee "$work/console"
set -e
status=$(grep -a -o 'VIVID-EXIT=[0-9]*' "$work/console" | tail -n 1 | cut -d= -f2)
[ -n "$status" ] || fail "the VM ended without running the command"
exit "$status"
