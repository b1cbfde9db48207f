// Scheduled calls fall due in time order once the file has run.
function tick(%what) { echo("tick " @ %what); }
function Ticker::ring(%this, %n) { echo("ring " @ %this.getName() SPC %n); }

schedule(300, 0, tick, "third");
schedule(100, 0, tick, "first");
$cancelled = schedule(200, 0, tick, "never");
schedule(200, 0, tick, "second");
cancel($cancelled);
echo("pending " @ isEventPending($cancelled));

new ScriptObject(Bell) { class = "Ticker"; };
Bell.schedule(150, ring, 7);
echo("file done");
