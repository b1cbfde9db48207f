cell = {}
for i = 0, 99999 do cell[i] = i % 97 end
local s = 0
for r = 0, 19 do
  for i = 0, 99999 do s = (s + cell[i]) % 100000 end
end
print("result: " .. s)
