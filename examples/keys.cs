// A key, the mouse and a joystick bound to commands; run it with
//    build/tools/efwindow examples/keys.cs
// and press a, shift-b or space, click, or move a joystick's first stick.
function onKeyA(%down) { echo("a " @ (%down ? "pressed" : "released")); }
function onStickX(%value) { echo("joystick x " @ %value); }
function onClick(%down) { if (%down) echo("click; desktop " @ getDesktopResolution()); }

new ActionMap(keysMap);
keysMap.bind(keyboard, "a", onKeyA);
keysMap.bindCmd(keyboard, "shift b", "echo(\"B down\");", "echo(\"B up\");");
keysMap.bindCmd(keyboard, "space", "echoInputState();", "");
keysMap.bind(mouse, button0, onClick);
keysMap.bind(joystick, xaxis, "D", "-0.1 0.1", onStickX);
keysMap.bindCmd(keyboard, "escape", "quit();", "");
keysMap.push();

$pref::Input::JoystickEnabled = true;
echo("Press a, shift-b, space or click; escape quits. Joysticks: " @ (isJoystickDetected() ? getJoystickAxes(0) : "none"));
