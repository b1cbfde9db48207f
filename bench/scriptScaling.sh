#!/usr/bin/env bash
# Whole-script scaling of the engine's script host: each operation runs at
# two sizes, four times apart, and the time ratio is printed (linear work
# gives about 4; the target is at most 5). Also: compiling and loading
# scripts of 5,000 to 40,000 functions, the 20,000-function script against
# lua5.4 when it is installed, a million scheduled events, and groups
# nested 300,000 deep.
#
#    bench/scriptScaling.sh [build-dir]      (default: build; BENCH_RUNS=1 for single runs)
set -euo pipefail

build=${1:-build}
efscript=$(cd "$build/tools" && pwd)/efscript
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Seconds taken by one run of a command (its output discarded).
once() {
   local start end
   start=$(date +%s%N)
   "$@" >/dev/null 2>&1
   end=$(date +%s%N)
   echo $((end - start))
}

# The best of three runs (BENCH_RUNS=1: one), in seconds: the machine may be shared.
seconds() {
   local a b c
   a=$(once "$@")
   if [ "${BENCH_RUNS:-3}" = 1 ]; then b=$a; c=$a; else b=$(once "$@"); c=$(once "$@"); fi
   awk -v a="$a" -v b="$b" -v c="$c" 'BEGIN { m = a; if (b < m) m = b; if (c < m) m = c; printf "%.3f", m / 1e9 }'
}

# op name and script body (a function run(%n) doing the work n times).
declare -A ops
ops[set_add]='function run(%n) { %s = new SimSet(); for (%i = 0; %i < %n; %i++) %s.add(new SimObject()); }'
ops[set_remove]='function run(%n) { %s = new SimSet(); for (%i = 0; %i < %n; %i++) { %o[%i] = new SimObject(); %s.add(%o[%i]); }
   for (%i = 0; %i < %n; %i++) %s.remove(%o[%i]); }'
ops[group_add_delete]='function run(%n) { %g = new SimGroup(); for (%i = 0; %i < %n; %i++) %g.add(new SimObject()); %g.delete(); }'
ops[object_create_delete]='function run(%n) { for (%i = 0; %i < %n; %i++) %o[%i] = new SimObject();
   for (%i = 0; %i < %n; %i++) %o[%i].delete(); }'
ops[indexed_fields]='function run(%n) { %obj = new ScriptObject(); for (%i = 0; %i < %n; %i++) %obj.f[%i] = %i;
   for (%i = 0; %i < %n; %i++) %sum += %obj.f[%i]; }'
ops[eval_functions]='function run(%n) { for (%i = 0; %i < %n; %i++) { eval("function ev" @ %i @ "() { return " @ %i @ "; }");
   %sum += call("ev" @ %i); } }'
ops[scene_markers]='function run(%n) { for (%i = 0; %i < %n; %i++) new Marker(); }'
ops[nested_groups]='function run(%n) { %top = new SimGroup(); %g = %top; for (%i = 0; %i < %n; %i++) { %c = new SimGroup(); %g.add(%c); %g = %c; }
   %top.delete(); }'
ops[scheduled_events]='function tick() { $ticks++; }
function run(%n) { for (%i = 0; %i < %n; %i++) schedule(%i % 1000, 0, "tick"); }'

printf '%-22s %10s %10s %7s\n' operation 20000 80000 ratio
worst=0
for op in set_add set_remove group_add_delete object_create_delete indexed_fields eval_functions scene_markers \
          nested_groups scheduled_events; do
   printf '%s\n' "${ops[$op]}" > "$op.cs"
   echo 'run($n);' >> "$op.cs"
   echo '$n = 20000;' > small.cs
   echo '$n = 80000;' > large.cs
   t1=$(seconds "$efscript" small.cs "$op.cs")
   t2=$(seconds "$efscript" large.cs "$op.cs")
   ratio=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.1f", (a > 0 ? b / a : 0) }')
   printf '%-22s %9ss %9ss %6sx\n' "$op" "$t1" "$t2" "$ratio"
done

# Scripts of many small functions, the same in both languages.
makeScript() {
   awk -v n="$1" 'BEGIN {
      for (i = 0; i < n; i++)
         printf "function f%d(%%a, %%b)\n{\n   %%c = %%a * 2 + %%b + %d.5;\n   if (%%c > 10)\n      return \"big\" @ %%c @ \"#%d\";\n   return f%d(%%c - 1, %%b);\n}\n", i, i, i, (i + 1) % n
      print "echo(f0(1, 2));"
   }' > "fn$1.cs"
   awk -v n="$1" 'BEGIN {
      for (i = 0; i < n; i++)
         printf "function f%d(a, b)\n  local c = a * 2 + b + %d.5\n  if c > 10 then\n    return \"big\" .. c .. \"#%d\"\n  end\n  return f%d(c - 1, b)\nend\n", i, i, i, (i + 1) % n
      print "print(f0(1, 2))"
   }' > "fn$1.lua"
}

# Runs a script with no compiled file beside it, so it is compiled first.
compileAndRun() {
   rm -f "$1.dso"
   "$efscript" "$1"
}

echo
printf '%-10s %14s %14s\n' functions "compile+run" "load compiled"
for n in 5000 10000 20000 40000; do
   makeScript $n
   tc=$(seconds compileAndRun "fn$n.cs")
   tl=$(seconds "$efscript" "fn$n.cs")
   printf '%-10s %13ss %13ss\n' $n "$tc" "$tl"
done

if command -v lua5.4 >/dev/null; then
   te=$(seconds compileAndRun fn20000.cs)
   tlua=$(seconds lua5.4 fn20000.lua)
   echo
   echo "20000 functions: efscript compile+run ${te}s, lua5.4 ${tlua}s," \
        "ratio $(awk -v a="$te" -v b="$tlua" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')x"
fi

echo
printf '%s\n' "${ops[scheduled_events]}" 'run($n);' 'echo("posted");' > million.cs
echo '$n = 1000000;' > n.cs
echo 'echo("delivered " @ $ticks);' > after.cs
echo "1,000,000 scheduled events posted and delivered: $(seconds "$efscript" n.cs million.cs after.cs)s"
printf '%s\n' "${ops[nested_groups]}" 'run($n);' > deep.cs
echo '$n = 300000;' > n.cs
echo "groups nested 300,000 deep, built and deleted: $(seconds "$efscript" n.cs deep.cs)s"
