local function mix(a, b, c) return (a + b * 3 + c) % 1000 end
local t = 0
for r = 0, 9 do
  for i = 0, 299999 do t = mix(t, i % 7, 5) end
end
print("result: " .. t)
