local s = 0
for r = 0, 4 do
  for i = 0, 999999 do s = (s + i * 2 + r) % 65536 end
end
print("result: " .. s)
