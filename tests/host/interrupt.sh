#!/bin/sh
# Ctrl-C during a slow user function stops the solver and gives the prompt
# back: octave-cli reads its commands from a pipe as from a terminal,
# SIGINT arrives while the solver is in the user's function, and the
# commands after it, another solve among them, run as usual.
#   interrupt.sh <octave-cli> <module dir> <test helper dir> [bvp|pdepe]
octave=$1 modules=$2 helpers=$3 solver=${4:-bvp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case $solver in
  bvp)
    slow="velm_bvp (@(x, y) slow_ode (x, y, '$work/started'), @(a, b) [a(1); b(1) - 1], velm_bvpinit (linspace (0, 1, 5), [0 1]));"
    again="sol = velm_bvp (@(x, y) [y(2); -y(1)], @(a, b) [a(1); b(1) - 1], velm_bvpinit (linspace (0, 1, 5), [0 1])); ok = sol.stats.success;"
    ;;
  pdepe)
    slow="velm_pdepe (0, @(x, t, u, dudx) slow_pde (x, t, u, dudx, '$work/started'), @(x) sin (pi * x), @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0), [0 0.5 1], [0 0.1]);"
    again="[~, info] = velm_pdepe (0, @(x, t, u, dudx) deal (1, dudx, 0), @(x) sin (pi * x), @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0), [0 0.5 1], [0 0.1]); ok = info.stats.success;"
    ;;
  *)
    echo "no such solver: $solver"; exit 2
    ;;
esac
mkfifo "$work/in"
"$octave" -q -i --no-init-file --no-site-file --norc < "$work/in" > "$work/out" 2>&1 &
pid=$!
exec 3> "$work/in"
cat >&3 <<EOT
addpath ('$modules', '$helpers');
try
  $slow
  disp ('SOLVE RETURNED');
catch err
  disp (['CAUGHT ' err.message]);
end
EOT
waited=0
while [ ! -e "$work/started" ] && [ $waited -lt 3000 ]; do sleep 0.1; waited=$((waited + 1)); done
if [ ! -e "$work/started" ]; then
  echo "the solve never reached the user's function"; kill -KILL $pid; cat "$work/out"; exit 1
fi
sleep 0.3
kill -INT $pid
cat >&3 <<EOT
disp ('PROMPT BACK');
$again
printf ('SOLVED AGAIN %d\n', ok);
exit (0);
EOT
exec 3>&-
waited=0
while kill -0 $pid 2> /dev/null && [ $waited -lt 3000 ]; do sleep 0.1; waited=$((waited + 1)); done
if kill -0 $pid 2> /dev/null; then
  echo "octave-cli did not finish after the interrupt"; kill -KILL $pid; cat "$work/out"; exit 1
fi
wait $pid
status=$?
cat "$work/out"
[ $status -eq 0 ] || { echo "octave-cli exited with $status"; exit 1; }
grep -q 'SOLVE RETURNED\|CAUGHT' "$work/out" && { echo "the interrupted solve went on"; exit 1; }
grep -q 'PROMPT BACK' "$work/out" && grep -q 'SOLVED AGAIN 1' "$work/out" || { echo "no prompt after the interrupt"; exit 1; }
echo "interrupted and back at the prompt"
