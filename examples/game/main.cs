// The example game's script: a little state, a method, and a status to exit with.
new ScriptObject(Player) { class = "Hero"; health = 100; };

function Hero::hit(%this, %damage)
{
   %this.health -= %damage;
   return %this.health;
}

Player.hit(30);
echo($Game::name @ " game: the player has " @ Player.hit(5) @ " health left");
quit(7);
