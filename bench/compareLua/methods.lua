local Acc = {}
Acc.__index = Acc
function Acc:add(n) self.total = (self.total + n) % 1000 end
local sum = setmetatable({ total = 0 }, Acc)
for r = 0, 4 do
  for i = 0, 199998 do sum:add(i) end
end
print("result: " .. sum.total)
