// keep
//--- OBJECT WRITE BEGIN ---
old
//--- OBJECT WRITE END ---
tail
